#pragma once
#include "browserdata/history/HistoryModel.h"
#include "platform/core/RefPtr.h"

// The one history model that the history agent and the address-bar agent
// share, so a visit recorded through one is suggested by the other and a
// cleared history is gone for both. Loaded for its first holder, freed with
// its last.
class SharedHistoryModel : public platform::RefCounted {
public:
    static platform::RefPtr<SharedHistoryModel> acquire();
    ~SharedHistoryModel() override;

    // Null when the model could not be made.
    HistoryModel* model() const { return m_handle.model.get(); }

private:
    SharedHistoryModel();
    HistoryManager m_handle;
};
