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
    m_element.setStyleProperty(property, value + QStringLiteral(" !important"));
}

int ElementController::intAttribute(const QString& name) const
{
    return m_element.attribute(name).trimmed().toInt();
}
