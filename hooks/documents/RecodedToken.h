#pragma once
#include <QString>
#include <vector>

// One token of a recoded page, as the engine's tree builder would get it.
struct RecodedToken {
    enum class Type { Uninitialized, StartTag, EndTag, Character, Doctype };
    struct Attribute {
        QString name;
        QString value;
    };

    Type type = Type::Uninitialized;
    QString name;  // tag name, DOCTYPE name
    QString data;  // text of a character token
    std::vector<Attribute> attributes;
    QString publicIdentifier;
    QString systemIdentifier;

    void clear() { *this = RecodedToken(); }
};
