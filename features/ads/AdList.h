#pragma once
#include "foundation/thread/Timer.h"
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class sl;

// One advertisement of a list: its text, its address and its logo.
struct AdEntry {
    QString name;
    QString url;
    QString fileName;
    int32_t offtime = 0;
    QImage logo;
};

// A slot on a page that shows one entry of a list.
class IAdSlot {
public:
    virtual ~IAdSlot() = default;
    virtual void resetWidth() = 0;
    virtual void repaint() = 0;
};

// The advertisements of one key, spread over the slots that show them: slot
// i shows entry current + i. Rotating lists move on by their own timer,
// the others when the navigation tab is chosen. Engine thread.
class AdList {
public:
    // r is in [0, 1): where the list starts.
    AdList(const QString& key, const sl* message, bool rotating, double r);
    ~AdList();

    const QString& key() const { return m_key; }
    int entryCount() const { return int(m_entries.size()); }
    int current() const { return m_current; }
    bool isRotating() const { return m_rotating; }
    void setRotating(bool rotating) { m_rotating = rotating; }
    int step() const { return m_step; }
    void setStep(int step) { m_step = step; }

    const AdEntry* dataFor(const IAdSlot* slot);
    void addSlot(IAdSlot* slot);
    void removeSlot(IAdSlot* slot);
    bool hasSlot(const IAdSlot* slot) const;
    void startRotation();
    void stopRotation();
    bool isRotationRunning() const { return m_rotationTimer.isActive(); }
    void advance(bool forced);

private:
    void onRotationTimer(Timer<AdList>*);

    QString m_key;
    std::vector<AdEntry> m_entries;
    int m_current = 0;
    bool m_rotating = false;
    int m_step = 1;
    Timer<AdList> m_rotationTimer;
    std::vector<IAdSlot*> m_slots;
    double m_lastAdvance = 0;
};
