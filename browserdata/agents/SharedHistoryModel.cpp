#include "browserdata/agents/SharedHistoryModel.h"

#include "browser/pages/PageFileWriter.h"

namespace {

SharedHistoryModel* s_shared = nullptr;

// The pages' file writer takes the history's writes too: one visit a load,
// each a synced whole-file write, off the main thread and in order with it.
class PageFileWriteBehind : public IHistoryWriteBehind {
public:
    void write(const QString& path, QByteArray bytes) override { PageFileWriter::instance().writeFile(path, std::move(bytes)); }
    void settle(const QString& path) override { PageFileWriter::instance().settle(path); }
};

PageFileWriteBehind s_writeBehind;

} // namespace

platform::RefPtr<SharedHistoryModel> SharedHistoryModel::acquire()
{
    if (!s_shared)
        s_shared = new SharedHistoryModel;
    return platform::RefPtr<SharedHistoryModel>(s_shared);
}

SharedHistoryModel::SharedHistoryModel()
{
    HistoryModel::create(m_handle, &s_writeBehind);
}

SharedHistoryModel::~SharedHistoryModel()
{
    if (s_shared == this)
        s_shared = nullptr;
}
