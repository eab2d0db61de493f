#pragma once

// Streaming decoder of compressed bodies: compressed input is appended as it
// arrives and decoded output is read in pieces.
//
// read() results: a positive count of bytes written at buffer + offset;
// 0 when the data is corrupt; -1 when nothing more can be produced now
// (input used up, stream complete, or the decoder has given up).
class VqZipBase {
public:
    VqZipBase() = default;
    VqZipBase(const VqZipBase&) = delete;
    VqZipBase& operator=(const VqZipBase&) = delete;
    virtual ~VqZipBase() = default;

    virtual void append(const void* data, int length) = 0;
    virtual int read(void* buffer, int offset, int count) = 0;
    // The next decoded byte (0 to 255), or -1.
    virtual int readByte() = 0;
};
