/*
 * Gives controllers their shared helpers: repainting goes through the host, while styles and
 * attributes act on the element directly.
 */
#include "features/elements/ElementController.h"
#include "features/elements/ElementHost.h"

ElementController::ElementController(ElementHost& host, const QWebElement& element)
    : m_host(host)
    , m_element(element)
{
}

ElementController::~ElementController() = default;

void ElementController::repaint()
{
    m_host.repaint(*this);
}

void ElementController::setStyle(const QString& property, const QString& value)
{
    // The priority is part of the value, so callers pass the bare value without their own
    // "!important".
    m_element.setStyleProperty(property, value + QStringLiteral(" !important"));
}

void ElementController::makeFocusable()
{
    if (!m_element.hasAttribute(QStringLiteral("tabindex")))
        m_element.setAttribute(QStringLiteral("tabindex"), QStringLiteral("0"));
}

int ElementController::intAttribute(const QString& name) const
{
    return m_element.attribute(name).trimmed().toInt();
}
