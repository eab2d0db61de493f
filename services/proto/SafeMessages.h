/*
 * Adds a kind code to the generic message, so that code holding only a base reference can pack or
 * unpack the right envelope. The field table passes from the concrete class through the inherited
 * constructors to Message.
 */
#pragma once
#include "services/proto/MessageDefinition.h"
#include <QString>
#include <cstdint>

// The safety messages: each travels in an envelope whose kind byte is its
// kind code (140 URL-safety request, 141 its response; 142 is the download
// scan's request).
class VqSafeMessage : public Message {
public:
    virtual uint8_t kindCode() const = 0;

protected:
    using Message::Message;
};

// A type of its own lets send accept requests and refuse responses at compile time.
class VqSafeRequest : public VqSafeMessage {
public:
    // Where the message is posted; not serialised.
    QString serverAddress;

protected:
    using VqSafeMessage::VqSafeMessage;
};

class VqSafeResponse : public VqSafeMessage {
protected:
    using VqSafeMessage::VqSafeMessage;
};

// PackInfo is only named here; its type must be known where the class macro expands, below the
// ClientMessages.h include.
#define URLSAFEREQUEST_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Required) \
    F(2, caller, Bytes, PBBytes, Required) \
    F(3, request_id, Bytes, PBBytes, Optional) \
    F(4, request_type, Int32, int32_t, Required) \
    F(5, language, Int32, int32_t, Optional) \
    F(6, web_url, Bytes, PBBytes, Required) \
    F(7, web_name, Bytes, PBBytes, Optional) \
    F(8, extra_info, Bytes, PBBytes, Optional)

#define URLSAFERESPONSE_FIELDS(F) \
    F(1, scan_result, Int32, int32_t, Required) \
    F(2, request_id, Bytes, PBBytes, Required) \
    F(3, web_url, Bytes, PBBytes, Required) \
    F(4, special, Int32, int32_t, Optional)

#include "services/proto/ClientMessages.h"

// The trailing argument becomes class members: kindCode() called through a VqSafeMessage reference
// gives 140 here and 141 for the response.
BRISENDA_DERIVED_MESSAGE(URLSafeRequest, VqSafeRequest, URLSAFEREQUEST_FIELDS,
                         static constexpr uint8_t kKindCode = 140;
                         uint8_t kindCode() const override { return kKindCode; })
BRISENDA_DERIVED_MESSAGE(URLSafeResponse, VqSafeResponse, URLSAFERESPONSE_FIELDS,
                         static constexpr uint8_t kKindCode = 141;
                         uint8_t kindCode() const override { return kKindCode; })
