#pragma once
#include <QString>
#include <any>
#include <map>

#include "foundation/thread/Payload.h"
#include "platform/core/RefPtr.h"

// A command message: "command" names a topic and a verb ("PageManager.openUrl");
// every other key is a named argument of any type. The messages sent most
// often carry their arguments as one typed struct instead (body<T>()). Shared
// by the sender and the bus until delivered.
class CommandMessage : public platform::RefCounted {
public:
    explicit CommandMessage(const QString& command = QString()) : m_command(command) { }
    static platform::RefPtr<CommandMessage> make(const QString& command) { return platform::makeRef<CommandMessage>(command); }
    template<typename Body>
    static platform::RefPtr<CommandMessage> make(const QString& command, Body body)
    {
        platform::RefPtr<CommandMessage> message = make(command);
        message->m_body = Payload::of<Body>(std::move(body));
        return message;
    }
    // The typed arguments; null when the message was made with named ones
    // or with another type.
    template<typename Body>
    const Body* body() const { return m_body ? m_body->as<Body>() : nullptr; }

    // Empty when the message has no "command" key.
    QString command() const { return m_command; }
    bool hasCommand() const { return !m_command.isNull(); }

    CommandMessage& set(const QString& key, std::any value) { m_args[key] = std::move(value); return *this; }
    bool has(const QString& key) const { return m_args.count(key) != 0; }
    // A handler's answer under "return" ("Any.GetPara"); handlers get the
    // message const, and the sender reads it after a synchronous delivery.
    void setReturn(std::any value) const { m_args[QStringLiteral("return")] = std::move(value); }
    template<typename T>
    T get(const QString& key, T fallback = T()) const
    {
        auto it = m_args.find(key);
        if (it == m_args.end())
            return fallback;
        if (const T* v = std::any_cast<T>(&it->second))
            return *v;
        return fallback;
    }

private:
    QString m_command;
    mutable std::map<QString, std::any> m_args;
    // Shared by copies: it is not changed after the message is made.
    std::shared_ptr<Payload> m_body;
};

using MessagePtr = platform::RefPtr<CommandMessage>;
