#pragma once
#include <QString>

// Who receives a URL-safety answer. Engine thread only. Its destruction
// drops its pending check, so no answer reaches a destroyed client.
class URLSafeClient {
public:
    virtual ~URLSafeClient();
    // The answer: the key it is known under (the host, a parent domain of
    // it) and the level.
    virtual void onResult(const QString& host, int level) = 0;
};
