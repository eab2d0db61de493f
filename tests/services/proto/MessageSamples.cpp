/*
 * Pairs the name of each listed message class with a factory, and fills a message with predictable
 * values by walking its field descriptors. fillSample recurses into nested messages, whose class
 * names come from comparing dynamic types with the same table. Tests loop over the table, fill a
 * message and take its bytes from encoded.
 */
#include "tests/services/proto/MessageSamples.h"

#include "services/proto/ResourceMessages.h"

#include <cstring>
#include <typeinfo>

namespace {

template <class T>
MessageClass entry(const char* name)
{
    return { name, [] { return std::unique_ptr<Message>(new T()); } };
}

// The class name of a nested field, taken from the registry by type.
const char* classNameOf(const Message& message)
{
    // Builds one object per entry until the dynamic types match. A nested class left out of the
    // table gives "?", which then shows up in its strings as "?.field".
    for (const MessageClass& c : allMessageClasses())
        if (typeid(*c.create()) == typeid(message))
            return c.name;
    return "?";
}

} // namespace

const std::vector<MessageClass>& allMessageClasses()
{
    // Built at the first call and kept for the whole run, so callers may hold references to it and
    // its entries.
    static const std::vector<MessageClass> classes = {
        entry<PackInfo>("PackInfo"), entry<MobleInfo>("MobleInfo"), entry<GpsInfo>("GpsInfo"),
        entry<LbsInfo>("LbsInfo"), entry<KeyValue>("KeyValue"), entry<MarloParam>("MarloParam"),
        entry<UsData>("UsData"), entry<UsItem>("UsItem"), entry<UrlCmd>("UrlCmd"),
        entry<Xhtml2>("Xhtml2"), entry<SideBar>("SideBar"), entry<SearchSite>("SearchSite"),
        entry<NewDownloadAd>("NewDownloadAd"), entry<VqParam>("VqParam"), entry<ResList>("ResList"),
        entry<CmdDef>("CmdDef"), entry<ResAppStore>("ResAppStore"), entry<UnMessages>("UnMessages"),
        entry<AsMsgCounts>("AsMsgCounts"), entry<XqMsg>("XqMsg"), entry<sl>("sl"),
        entry<PubParamData>("PubParamData"), entry<PageImg>("PageImg"), entry<LinkItem>("LinkItem"),
        entry<NewAdItem>("NewAdItem"), entry<ParamItem>("ParamItem"), entry<UsDef>("UsDef"),
        entry<CmdDefItem>("CmdDefItem"), entry<AppItem>("AppItem"), entry<UnMessage>("UnMessage"),
        entry<AsMsgCount>("AsMsgCount"), entry<AdItem>("AdItem"), entry<PubParamItem>("PubParamItem"),
        entry<ReqAppStore>("ReqAppStore"),
    };
    return classes;
}

void fillSample(Message& message, const char* className, const QByteArray& suffix)
{
    for (int i = 0; i < message.fieldCount(); ++i) {
        const FieldDescriptor& field = *message.fieldAt(i);
        auto fillOne = [&](void* storage, const QByteArray& sfx) {
            switch (field.type) {
            case FieldType::Int32: {
                // Field 1 gets 1000 and field 2 gets -2000, so both signs are written.
                const int32_t v = field.number * 1000;
                *static_cast<int32_t*>(storage) = field.number % 2 == 0 ? -v : v;
                break;
            }
            case FieldType::Bool:
                *static_cast<bool*>(storage) = true;
                break;
            case FieldType::String:
            case FieldType::Bytes:
                static_cast<PBBytes*>(storage)->assign(QByteArray(className) + "." + field.name + sfx);
                break;
            case FieldType::Message: {
                auto* nested = static_cast<Message*>(storage);
                // The nested class's own name starts its strings, while the suffix is passed down:
                // a string in the second element of a repeated message ends in "#1".
                fillSample(*nested, classNameOf(*nested), sfx);
                break;
            }
            default:
                break;
            }
        };
        void* storage = message.fieldPtr(field.number);
        if (field.label == FieldLabel::Repeated) {
            // addElement appends, so filling the same message twice leaves four elements.
            auto* repeated = static_cast<GenericRepeatedField*>(storage);
            for (int k = 0; k < 2; ++k)
                fillOne(repeated->addElement(), suffix + "#" + QByteArray::number(k));
        } else {
            fillOne(storage, suffix);
        }
    }
}

QByteArray encoded(const Message& message)
{
    QByteArray out;
    // A failed write and a message that encodes to nothing both come back with size 0.
    if (!message.serializeToBytes(out))
        return QByteArray();
    return out;
}
