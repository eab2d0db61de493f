#include "browserdata/agents/SharedHistoryModel.h"

namespace {
SharedHistoryModel* s_shared = nullptr;
}

platform::RefPtr<SharedHistoryModel> SharedHistoryModel::acquire()
{
    if (!s_shared)
        s_shared = new SharedHistoryModel;
    return platform::RefPtr<SharedHistoryModel>(s_shared);
}

SharedHistoryModel::SharedHistoryModel()
{
    HistoryModel::create(m_handle);
}

SharedHistoryModel::~SharedHistoryModel()
{
    if (s_shared == this)
        s_shared = nullptr;
}
