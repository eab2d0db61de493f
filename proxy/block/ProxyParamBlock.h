#pragma once
#include "proxy/block/ProxyClientDefaults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>

// One typed field of a proxy request block: its values are texts (numbers as
// decimal text), one character per byte; a field of n values writes its tag n
// times. Pairs keep key and value flat: key 1, value 1, key 2, ...
struct ProxyParamField {
    uint8_t tag = 0;
    int type = 0;
    QStringList values;
};

// The whole description of one request sent through the compression proxy:
// a map from one-byte tags to typed values, serialised in a fixed tag order.
// A tag a request does not set is taken from the process-wide defaults block.
// Engine thread only.
class ProxyParamBlock {
public:
    enum Type { None = 0, Byte = 1, Short = 2, Int = 3, Text = 4, Pairs = 5, Blob = 6 };
    // Longest text of types 4 and 5 (their 2-byte length).
    static constexpr int kMaxTextUnits = 65535;
    // The two tag orders, each ended by a 0 byte.
    static const uint8_t kOrderA[];
    static const uint8_t kOrderB[];

    // A request block over the process-wide defaults (made on first use).
    ProxyParamBlock();
    // A request block over the given defaults block (tests, several clients).
    explicit ProxyParamBlock(const ProxyParamBlock* defaults);
    ProxyParamBlock(const ProxyParamBlock&) = delete;
    ProxyParamBlock& operator=(const ProxyParamBlock&) = delete;

    // The process-wide defaults, built from the settings of their first use
    // and never refreshed.
    static const ProxyParamBlock& defaults();
    // A defaults block of the given client values.
    static std::unique_ptr<ProxyParamBlock> makeDefaults(const ProxyClientDefaults& client);
    // Index 1-19 of the platform table; 19 for an unknown name, 5 for none.
    static int platformNumber(const QString& name);

    void add(uint8_t tag, int type, const QString& value);
    void addPair(uint8_t tag, int type, const QString& key, const QString& value);
    void appendPair(uint8_t tag, int type, const QString& key, const QString& value);
    void setBit(uint8_t tag, int type, int bit, bool on);
    void setBits(uint8_t tag, int type, int shift, int width, uint32_t value);
    QString firstValue(uint8_t tag) const;
    const ProxyParamField* field(uint8_t tag) const;

    bool isDefaults() const { return m_isDefaults; }
    const QString& sn() const { return m_sn; }
    bool shortForm() const { return m_shortForm; }
    void setShortForm(bool shortForm) { m_shortForm = shortForm; }

    // Appends the block's bytes in table B order when shortForm, else table
    // A. False (output unchanged) when a text of type 4 or 5 is longer than
    // its 2-byte length can say: the block would be corrupt.
    bool serialize(QByteArray& out) const;
    bool serializeInOrder(const uint8_t* order, QByteArray& out) const;

private:
    struct DefaultsTag { };
    ProxyParamBlock(DefaultsTag, const ProxyClientDefaults& client);
    void fillDefaults(const ProxyClientDefaults& client);
    uint32_t baseValue(uint8_t tag) const;

    std::unordered_map<int8_t, ProxyParamField> m_fields;
    const ProxyParamBlock* m_defaults;
    bool m_isDefaults = false;
    bool m_shortForm = false;
    QString m_sn;
};
