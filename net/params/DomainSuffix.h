#pragma once
#include <QString>
#include <QStringList>

// The host is the suffix's domain itself or lies beneath it on a label
// boundary ("a.example.com" under ".example.com", never "badexample.com").
// Letter case does not count; a leading "." of the suffix is optional.
bool endsOnDotBoundary(const QString& host, const QString& suffix);
bool endsOnDotBoundaryOfAny(const QString& host, const QStringList& suffixes);
