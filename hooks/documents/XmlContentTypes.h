#pragma once
#include <QByteArray>

// WML pages reach the engine as XML, so their declared encoding holds: the
// content type the engine is given for a response's own.
QByteArray engineContentType(const QByteArray& contentType);
