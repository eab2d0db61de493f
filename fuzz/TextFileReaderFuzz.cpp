// Text file lines: pieces and whole lines of any file add up to its bytes.
#include "foundation/files/TextFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString path = fuzz::writeScratch(data, size);
    {
        TextFileReader reader(path);
        fuzz::check(reader.open());
        int64_t total = 0;
        // A line longer than this small buffer comes back in several pieces, which still have to
        // sum to the file's size.
        char buffer[37];
        bool truncated = false;
        int n;
        while ((n = reader.readLine(buffer, sizeof buffer, truncated)) > 0)
            total += n;
        fuzz::check(total == int64_t(size));
    }
    {
        // A new reader starts again at the first byte. The counts readTextLine returns must be
        // bytes of the file, not characters of the decoded line.
        TextFileReader reader(path);
        fuzz::check(reader.open());
        int64_t total = 0;
        QString line;
        int n;
        while ((n = reader.readTextLine(line)) > 0)
            total += n;
        fuzz::check(total == int64_t(size));
    }
    return 0;
}
