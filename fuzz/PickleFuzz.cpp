// Pickle reading: a file of back-to-back records, each read field by field in
// an order taken from the record's own first byte.
#include "foundation/records/Pickle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* start = reinterpret_cast<const char*>(data);
    const char* end = start + size;
    while (start && start < end) {
        const char* next = Pickle::findNext(Pickle::kHeaderSize, start, end);
        if (!next)
            break;
        Pickle record;
        if (!record.adoptBuffer(start, int(next - start)))
            break;
        const char* it = nullptr;
        unsigned order = next - start > 4 ? uint8_t(start[4]) : 0;
        for (int field = 0; field < 64; ++field) {
            bool ok;
            int32_t i;
            int64_t v;
            bool b;
            QString s;
            switch ((order >> (field % 4 * 2)) & 3) {
            case 0: ok = record.readInt(it, i); break;
            case 1: ok = record.readString(it, s); break;
            case 2: ok = record.read64(it, &v); break;
            default: ok = record.readBool(it, b); break;
            }
            if (!ok)
                break;
        }
        start = next;
    }
    return 0;
}
