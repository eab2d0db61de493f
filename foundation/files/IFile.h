#pragma once
#include <QString>
#include <cstdint>

// The file interface of the system; VqFile is its one implementation.
// Sizes and positions are 64-bit. Every operation on a file that is not open
// answers -1 (sizes, positions, byte counts), an empty name, or does nothing.
class IFile {
public:
    enum OpenMode {
        Read = 1,    // existing file, read only
        Write = 2,   // existing file, write only
        Update = 4,  // existing file, read and write
        Create = 8,  // created empty (an existing file is emptied), then update
    };
    enum State { NeverOpened = 0, Open = 1, Closed = 2 };
    enum SeekOrigin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    virtual ~IFile() = default;

    virtual bool open(const QString& path, int mode) = 0;
    virtual bool openOrCreate(const QString& path, int mode, bool recreate) = 0;
    virtual QString fileName() const = 0;
    virtual QString fullPath() const = 0;
    virtual int64_t size() const = 0;
    virtual int64_t truncate(int64_t length) = 0;
    virtual int state() const = 0;
    virtual int64_t seek(int origin, int64_t& offset) = 0;
    virtual int unsupported1() { return -1; }
    virtual int unsupported2() { return -1; }
    virtual int64_t read(char* buffer, int64_t length) = 0;
    virtual int64_t write(const char* bytes, int64_t length) = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
    virtual int64_t offset() const = 0;
};
