#include "net/codec/CLzmaDecode.h"
#include "foundation/settings/BundleLimit.h"

#include <cstdlib>

namespace {
void* sdkAlloc(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void sdkFree(void*, void* address) { std::free(address); }
ISzAlloc g_sdkAllocator = { sdkAlloc, sdkFree };
}

std::unique_ptr<CLzmaDecode> CLzmaDecode::create()
{
    return std::unique_ptr<CLzmaDecode>(new CLzmaDecode());
}

CLzmaDecode::CLzmaDecode()
{
    LzmaDec_Construct(&m_state);
}

CLzmaDecode::~CLzmaDecode()
{
    LzmaDec_Free(&m_state, &g_sdkAllocator);
}

void CLzmaDecode::append(const void* data, int length)
{
    m_input.append(data, length);
}

// The SDK rejects a first byte above 224 and raises a dictionary below 4096.
bool CLzmaDecode::initialise()
{
    if (m_input.unconsumedLength() <= LZMA_PROPS_SIZE)
        return false;
    // The stream chooses its dictionary: never more than the limit.
    static const uint32_t limit = bundleLimit("LzmaDictionaryMax", 64u * 1024 * 1024);
    const Byte* props = m_input.unconsumed();
    const uint32_t dictionary = uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24;
    if (dictionary > limit) {
        m_failed = true;
        return false;
    }
    if (LzmaDec_Allocate(&m_state, m_input.unconsumed(), LZMA_PROPS_SIZE, &g_sdkAllocator) != SZ_OK)
        return false;
    m_input.consume(LZMA_PROPS_SIZE);
    LzmaDec_Init(&m_state);
    m_initialised = true;
    return true;
}

int CLzmaDecode::read(void* buffer, int offset, int count)
{
    // The SDK's state after an error is not fit to run again.
    if (m_failed)
        return 0;
    if (!m_initialised && !initialise())
        return m_failed ? 0 : -1;
    if (m_input.unconsumedLength() <= 0 || !buffer || offset < 0 || count <= 0)
        return -1;

    SizeT destLen = SizeT(count);
    SizeT srcLen = SizeT(m_input.unconsumedLength());
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes rc = LzmaDec_DecodeToBuf(&m_state, static_cast<Byte*>(buffer) + offset, &destLen,
                                        m_input.unconsumed(), &srcLen, LZMA_FINISH_ANY, &status);
    m_input.consume(int(srcLen));
    if (rc != SZ_OK)
        m_failed = true;

    // Bytes written are always reported, also those that end at the end mark.
    if (destLen > 0)
        return int(destLen);
    if (rc != SZ_OK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
        return 0;
    return -1;
}
