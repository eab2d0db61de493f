#include "engine/page/MarkupSniff.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MarkupSniff, Table)
{
    struct Case {
        std::string reply;
        bool markup;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
    const Case cases[] = {
        { head + "<span>x</span><html>", false },   // only the first "<" decides
        { head + "<HTML><body>", true },
        { head + "<!DOCTYPE html>", true },
        { head + "<?xml version='1.0'?>", true },
        { head + "<", false },                      // a lone "<"
        { head + "text <b>bold</b>", true },
        { head + "<a href=x>", true },
        { head + "<ab>", false },
        { head + "<a>", true },
        { head + "<a", false },                     // no byte for the following character
        { head + "<html\t>", false },
        { head + "<Body>", true },
        { head + "plain text", false },
        { "HTTP/1.1 200 OK\r\n<html>", false },     // no blank line
        { "<html>\r\n\r\n", false },                // markup only in the headers
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniffMarkupBody(c.reply.data(), c.reply.size()), c.markup) << c.reply;
    EXPECT_FALSE(sniffMarkupBody(nullptr, 10));
    // The length bounds the search: the blank line beyond it does not count.
    const std::string cut = "HTTP/1.1 200 OK\r\n\r\n<html>";
    EXPECT_FALSE(sniffMarkupBody(cut.data(), 18));
}

} // namespace
