#pragma once
#include "services/mobile/ScreenMetrics.h"

#include <QString>
#include <cstdint>

struct CellRecord {
    QString mnc = QStringLiteral("0");
    QString mcc = QStringLiteral("0");
    int32_t lac = 0;
    int32_t cid = 0;
};

struct GeoPosition {
    int32_t latitude = 0;
    int32_t longitude = 0;
};

// What mobile information needs from lower layers: the device helpers and
// the settings manager's client identity. The default device answers come
// from the foundation's device helpers; the client identity is the settings
// manager's and is wired by the application.
class IMobileEnvironment {
public:
    virtual ~IMobileEnvironment() = default;
    virtual QString deviceIdentifier() const;
    virtual QString deviceMachineName() const;
    virtual QString clientModelText() const = 0;
    virtual void setClientModelText(const QString& model) = 0;
    virtual void setClientScreenSize(int width, int height) = 0;
};

// The device identity that requests to the servers carry. Nothing changes it
// after construction; there is no cell or position source.
class MobileInfo {
public:
    // Set once, before the first instance() (during the engine start).
    static void setEnvironment(IMobileEnvironment* environment);
    // Created on first use; null while no environment is set.
    static MobileInfo* instance();

    MobileInfo(IMobileEnvironment& environment, const ScreenMetrics& screen);

    virtual ~MobileInfo() = default;
    virtual void mobileInfoChanged() { }

    // The model text, or the client identity's when it is empty.
    QString modelText() const;
    // Ignores an empty text; otherwise also stores it in the client identity.
    void setModelText(const QString& model);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const QString& deviceIdentifier() const { return m_deviceIdentifier; }
    const QString& subscriberId() const { return m_subscriberId; }
    const QString& phoneNumber() const { return m_phoneNumber; }
    const CellRecord& cell() const { return m_cell; }
    const GeoPosition& position() const { return m_position; }
    bool isReady() const { return m_ready; }

private:
    IMobileEnvironment& m_environment;
    int32_t m_width = 0;
    int32_t m_height = 0;
    QString m_deviceIdentifier;
    QString m_subscriberId;
    QString m_modelText;
    QString m_phoneNumber;
    CellRecord m_cell;
    GeoPosition m_position;
    bool m_ready = false;
};

// Form-URL encoding of the UTF-8 bytes: space as "+", letters, digits and
// "-._" kept, every other byte as "%XX".
QString urlFormEncode(const QString& text);
