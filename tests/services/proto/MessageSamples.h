#pragma once
#include "services/proto/Message.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

struct MessageClass {
    const char* name;
    std::function<std::unique_ptr<Message>()> create;
};

// Every message class of the system.
const std::vector<MessageClass>& allMessageClasses();

// Sets every field through the field table, by the same rule as the test
// peer's sample: a string is "Class.field" plus the suffix, an int32 is
// number * 1000 (negative for even numbers), a bool is true, and repeated
// fields get two elements, element k adding "#k" to the suffix.
void fillSample(Message& message, const char* className, const QByteArray& suffix = QByteArray());

QByteArray encoded(const Message& message);
