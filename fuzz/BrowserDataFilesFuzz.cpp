// The browser's store files: the same bytes read as a history file, a
// typed-address file and a bookmark file. The bookmark tree never holds a
// node beneath itself, and writing it out and reading it back keeps it.
#include "browserdata/bookmarks/BookmarkFile.h"
#include "browserdata/bookmarks/BookmarkModel.h"
#include "browserdata/history/HistoryFile.h"
#include "browserdata/history/InputUrlFile.h"
#include "foundation/files/WholeFileWriter.h"
#include "fuzz/FuzzSupport.h"

namespace {

int countNodes(const BookmarkItem& node)
{
    int count = 1;
    for (const auto& child : node.children()) {
        fuzz::check(child->parent() == &node);
        count += countNodes(*child);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(data, size);

    HistoryList records;
    fuzz::check(HistoryFile(path).read(100, 1700000000.0, records));
    fuzz::check(records.size() <= 100);
    fuzz::check(InputUrlFile(path).read().size() <= size_t(InputUrlFile::kMaxEntries));

    BookmarkModel model(path);
    fuzz::check(model.load());
    const int nodes = countNodes(*model.root());
    const QByteArray saved = BookmarkFile::serialize(*model.root());
    fuzz::check(writeWholeFile(path, saved));
    BookmarkModel reloaded(path);
    fuzz::check(reloaded.load());
    fuzz::check(countNodes(*reloaded.root()) == nodes);
    fuzz::check(BookmarkFile::serialize(*reloaded.root()) == saved);
    return 0;
}
