#pragma once
#include <QString>

// The scripts the page saver runs in each frame (see PageSaver).
namespace PageSaveScripts {
// Returns the text save's operations in document order: "T<text>" appends a
// text, "L" a line break unless the last byte is one, "P" that and a blank
// line, "F" the next child frame.
QString textOperations();
// Returns [value, tag] of each resource attribute, in order, each value once.
QString resourceAttributes();
// Serialises the document; `names` maps a resource value as written to the
// reference it is written as. Returns the markup.
QString serialise(const QString& namesJson);
}
