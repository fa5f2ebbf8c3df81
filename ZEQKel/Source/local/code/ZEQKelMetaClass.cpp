// Run-time class descriptions and the user message classes.
//
// The meta classes are constant data linked by parent pointers.
//
// The message display composes each message in a 3000-byte area on the stack
// and hands it to a virtual DisplayMessage, so that an application's display
// replaces only what it shows. The ignore list is one process-wide chained
// hash table of 113 buckets; each entry is one C-heap block that holds the
// link and the copies of both texts, so adding takes one request (which the
// allocation seam can fail: the pair is then simply not remembered) and
// removing one release. The list and the default parameter are
// constant-initialised, so they are usable from any static initialiser.
#include "ZEQKelMetaClass.h"

#include "ZEQKelInternal.h"
#include "ZEQKelMessageInternal.h"
#include "ZEQKelTrace.h"

#include <cstdio>
#include <cstring>
#include <new>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelMetaClass.cpp");

int ZEQKelMetaClass::IsAKindOf(const char* name) const noexcept
{
    if (!name)
        return 0;
    for (const ZEQKelMetaClass* meta = this; meta; meta = meta->mParent)
        if (std::strcmp(meta->mName, name) == 0)
            return 1;
    return 0;
}

int ZEQKelMetaClass::IsAKindOf(const ZEQKelMetaClass* other) const noexcept
{
    for (const ZEQKelMetaClass* meta = this; meta; meta = meta->mParent)
        if (meta == other)
            return 1;
    return 0;
}

// ---- message parameters -----------------------------------------------------

namespace
{

// A text that must not cross a C-heap block or fixed area: at most size - 1
// bytes and the terminator.
void CopyCut(char* target, std::size_t size, const char* text)
{
    const std::size_t length = ::strnlen(text, size - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

const ZEQKelWrappedParameter gDefaultParameter;

} // namespace

ZEQKelWrappedParameter::ZEQKelWrappedParameter(const char* text) noexcept : mText{}
{
    if (text)
        CopyCut(mText, sizeof mText, text);
}

ZEQKelWrappedParameter::ZEQKelWrappedParameter(int value) noexcept : mText{}
{
    std::snprintf(mText, sizeof mText, "%d", value);
}

ZEQKelWrappedParameter::ZEQKelWrappedParameter(long value) noexcept : mText{}
{
    std::snprintf(mText, sizeof mText, "%ld", value);
}

ZEQKelWrappedParameter::ZEQKelWrappedParameter(double value) noexcept : mText{}
{
    std::snprintf(mText, sizeof mText, "%g", value);
}

ZEQKelWrappedParameter::ZEQKelWrappedParameter(const ZEQKelWrappedParameter& other) noexcept
{
    std::memcpy(mText, other.mText, sizeof mText);
}

ZEQKelWrappedParameter&
ZEQKelWrappedParameter::operator=(const ZEQKelWrappedParameter& other) noexcept
{
    if (this != &other)
        std::memcpy(mText, other.mText, sizeof mText);
    return *this;
}

const ZEQKelWrappedParameter& ZEQKelWrappedParameter::ZEQKelDefaultParameter() noexcept
{
    return gDefaultParameter;
}

// ---- the ignore list ----------------------------------------------------------

namespace
{

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

// One ignored pair. The texts are kept in the same block, after the entry.
struct IgnoredMessage
{
    const char* catalog;
    const char* msgId;
    IgnoredMessage* next;
};

class IgnoreList
{
public:
    constexpr IgnoreList() noexcept : mBuckets{} {}
    ~IgnoreList() { Clear(); }
    IgnoreList(const IgnoreList&) = delete;
    IgnoreList& operator=(const IgnoreList&) = delete;

    bool Contains(const char* catalog, const char* msgId) const
    {
        const IgnoredMessage* entry = mBuckets[detail::IgnoreListBucket(catalog, msgId)];
        for (; entry; entry = entry->next)
            if (Matches(*entry, catalog, msgId))
                return true;
        return false;
    }

    // Adds the pair unless it is there; when no memory is left it is not added.
    void Add(const char* catalog, const char* msgId)
    {
        if (Contains(catalog, msgId))
            return;
        IgnoredMessage* entry = NewEntry(TextOrEmpty(catalog), TextOrEmpty(msgId));
        if (!entry)
            return;
        IgnoredMessage*& head = mBuckets[detail::IgnoreListBucket(catalog, msgId)];
        entry->next = head;
        head = entry;
    }

    void RemoveCatalog(const char* catalog)
    {
        const char* name = TextOrEmpty(catalog);
        for (IgnoredMessage*& head : mBuckets)
        {
            IgnoredMessage** link = &head;
            while (IgnoredMessage* entry = *link)
            {
                if (std::strcmp(entry->catalog, name) == 0)
                {
                    *link = entry->next;
                    detail::CHeapFree(entry);
                }
                else
                    link = &entry->next;
            }
        }
    }

    void Clear()
    {
        for (IgnoredMessage*& head : mBuckets)
            while (IgnoredMessage* entry = head)
            {
                head = entry->next;
                detail::CHeapFree(entry);
            }
    }

    int Size() const
    {
        int size = 0;
        for (const IgnoredMessage* head : mBuckets)
            for (const IgnoredMessage* entry = head; entry; entry = entry->next)
                ++size;
        return size;
    }

private:
    static bool Matches(const IgnoredMessage& entry, const char* catalog, const char* msgId)
    {
        return std::strcmp(entry.catalog, TextOrEmpty(catalog)) == 0 &&
               std::strcmp(entry.msgId, TextOrEmpty(msgId)) == 0;
    }

    // One block: the entry, then both texts with their terminators.
    static IgnoredMessage* NewEntry(const char* catalog, const char* msgId)
    {
        const std::size_t catalogSize = std::strlen(catalog) + 1;
        const std::size_t msgIdSize = std::strlen(msgId) + 1;
        const std::size_t textSize = catalogSize + msgIdSize; // both texts are in memory: no wrap
        if (textSize > static_cast<std::size_t>(-1) - sizeof(IgnoredMessage))
            return nullptr;
        void* block = detail::CHeapMalloc(sizeof(IgnoredMessage) + textSize);
        if (!block)
            return nullptr;
        char* texts = static_cast<char*>(block) + sizeof(IgnoredMessage);
        std::memcpy(texts, catalog, catalogSize);
        std::memcpy(texts + catalogSize, msgId, msgIdSize);
        return ::new (block) IgnoredMessage{texts, texts + catalogSize, nullptr};
    }

    IgnoredMessage* mBuckets[detail::cIgnoreListBuckets];
};

IgnoreList gIgnoreList;

// The text of a message from its default text: "//" gives "/", "/P1" ...
// "/P9" the parameter's text, every other byte is copied. Stops at
// size - 1 characters and always terminates.
void ExpandDefaultText(const char* defaultText, const char* const* params, char* out,
                       std::size_t size)
{
    std::size_t used = 0;
    const std::size_t limit = size - 1;
    auto append = [&](const char* text, std::size_t length)
    {
        const std::size_t room = limit - used;
        const std::size_t count = length < room ? length : room;
        std::memcpy(out + used, text, count);
        used += count;
    };
    for (const char* at = TextOrEmpty(defaultText); *at && used < limit;)
    {
        if (at[0] == '/' && at[1] == '/')
        {
            append("/", 1);
            at += 2;
        }
        else if (at[0] == '/' && at[1] == 'P' && at[2] >= '1' && at[2] <= '9')
        {
            const char* text = params[at[2] - '1'];
            append(text, std::strlen(text));
            at += 3;
        }
        else
            append(at++, 1);
    }
    out[used] = '\0';
}

// A C-heap copy of the text; null when no memory is left.
char* CopyText(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(detail::CHeapMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

namespace detail
{

int IgnoreListBucket(const char* catalog, const char* msgId)
{
    long sum = 0;
    for (const char* text = TextOrEmpty(catalog); *text; ++text)
        sum += static_cast<signed char>(*text);
    for (const char* text = TextOrEmpty(msgId); *text; ++text)
        sum += static_cast<signed char>(*text);
    // C's % keeps the sign of a negative sum: bring it into 0 ... 112.
    const long bucket = sum % cIgnoreListBuckets;
    return static_cast<int>(bucket < 0 ? bucket + cIgnoreListBuckets : bucket);
}

int IgnoreListSize()
{
    return gIgnoreList.Size();
}

} // namespace detail

// ---- the message display --------------------------------------------------------

ZEQKelMsgDisplay::Factory ZEQKelMsgDisplay::m_pFactory = &ZEQKelMsgDisplay::CreateInstance;
int ZEQKelMsgDisplay::m_TransactionCount = 0;
bool ZEQKelMsgDisplay::m_bErrorMessage = false;

ZEQKelMsgDisplay::ZEQKelMsgDisplay(const char* catalog) noexcept : m_pMsgCatalog(nullptr)
{
    TakeCatalog(catalog);
}

ZEQKelMsgDisplay::~ZEQKelMsgDisplay()
{
    detail::CHeapFree(m_pMsgCatalog);
}

void* ZEQKelMsgDisplay::operator new(std::size_t size) noexcept
{
    return detail::CHeapMalloc(size);
}

void ZEQKelMsgDisplay::operator delete(void* p) noexcept
{
    detail::CHeapFree(p);
}

void ZEQKelMsgDisplay::SetFactory(Factory factory)
{
    if (factory)
        m_pFactory = factory;
}

ZEQKelMsgDisplay* ZEQKelMsgDisplay::Create()
{
    return m_pFactory();
}

ZEQKelMsgDisplay* ZEQKelMsgDisplay::CreateInstance()
{
    return new ZEQKelMsgDisplay();
}

bool ZEQKelMsgDisplay::TakeCatalog(const char* catalog)
{
    // The copy is made before the old one goes: the new name may be the old.
    char* copy = catalog ? CopyText(catalog) : nullptr;
    detail::CHeapFree(m_pMsgCatalog);
    m_pMsgCatalog = copy;
    return copy || !catalog;
}

void ZEQKelMsgDisplay::SetMsgCatalog(const char* catalog)
{
    TakeCatalog(catalog);
}

unsigned long ZEQKelMsgDisplay::PrintMessage(unsigned long type, const char* msgId,
                                             const char* defaultText, const Parameter& p1,
                                             const Parameter& p2, const Parameter& p3,
                                             const Parameter& p4, const Parameter& p5,
                                             const Parameter& p6, const Parameter& p7,
                                             const Parameter& p8, const Parameter& p9)
{
    if (!IsMsgEnabled(m_pMsgCatalog, msgId))
        return 0;

    char area[cTextAreaSize] = "?";
    const char* params[9] = {p1.Text(), p2.Text(), p3.Text(), p4.Text(), p5.Text(),
                             p6.Text(), p7.Text(), p8.Text(), p9.Text()};
    const bool found = GetNLSMessage(m_pMsgCatalog, msgId, params, 9, area, cTextAreaSize);
    area[cTextAreaSize - 1] = '\0'; // a lookup that filled the area is cut, never read past
    if (!found || area[0] == '?' || area[0] == '\0')
        ExpandDefaultText(defaultText, params, area, sizeof area);

    const unsigned long answer = DisplayMessage(type, m_pMsgCatalog, msgId, area);
    if (answer == 80)
    {
        IgnoreMsg(m_pMsgCatalog, msgId);
        return answer;
    }
    if (answer == 16 || answer == 32)
        return answer;
    return static_cast<unsigned long>(-1);
}

#define ZEQKEL_FORWARD_PARAMETERS p1, p2, p3, p4, p5, p6, p7, p8, p9
#define ZEQKEL_DECLARE_PARAMETERS                                                                  \
    const Parameter &p1, const Parameter &p2, const Parameter &p3, const Parameter &p4,            \
        const Parameter &p5, const Parameter &p6, const Parameter &p7, const Parameter &p8,        \
        const Parameter &p9

unsigned long ZEQKelMsgDisplay::PrintErrorMessage(const char* msgId, const char* defaultText,
                                                  ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessage(cError, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
}

unsigned long ZEQKelMsgDisplay::PrintWarningMessage(const char* msgId, const char* defaultText,
                                                    ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessage(cWarning, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
}

unsigned long ZEQKelMsgDisplay::PrintInfoMessage(const char* msgId, const char* defaultText,
                                                 ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessage(cInformation, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
}

unsigned long ZEQKelMsgDisplay::PrintMessageOfCatalog(unsigned long type, const char* catalog,
                                                      const char* msgId, const char* defaultText,
                                                      ZEQKEL_DECLARE_PARAMETERS)
{
    ZEQKelMsgDisplay* display = Create();
    if (!display)
        return 0;
    // Without its catalog the message would be shown, and perhaps ignored,
    // under the wrong name: no memory for the copy counts as no display.
    unsigned long answer = 0;
    if (display->TakeCatalog(catalog))
        answer = display->PrintMessage(type, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
    delete display;
    return answer;
}

unsigned long ZEQKelMsgDisplay::PrintErrorMessageOfCatalog(const char* catalog, const char* msgId,
                                                           const char* defaultText,
                                                           ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessageOfCatalog(cError, catalog, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
}

unsigned long ZEQKelMsgDisplay::PrintWarningMessageOfCatalog(const char* catalog, const char* msgId,
                                                             const char* defaultText,
                                                             ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessageOfCatalog(cWarning, catalog, msgId, defaultText, ZEQKEL_FORWARD_PARAMETERS);
}

unsigned long ZEQKelMsgDisplay::PrintInfoMessageOfCatalog(const char* catalog, const char* msgId,
                                                          const char* defaultText,
                                                          ZEQKEL_DECLARE_PARAMETERS)
{
    return PrintMessageOfCatalog(cInformation, catalog, msgId, defaultText,
                                 ZEQKEL_FORWARD_PARAMETERS);
}

#undef ZEQKEL_DECLARE_PARAMETERS
#undef ZEQKEL_FORWARD_PARAMETERS

void ZEQKelMsgDisplay::StartTransaction(const char* catalog)
{
    gIgnoreList.RemoveCatalog(catalog);
    ++m_TransactionCount;
}

void ZEQKelMsgDisplay::EndTransaction(int mode)
{
    if (--m_TransactionCount >= 1)
        return;
    if (ZEQKelMsgDisplay* display = Create())
    {
        display->CloseDisplayWindow(mode);
        delete display;
    }
}

unsigned long ZEQKelMsgDisplay::DisplayMessage(unsigned long type, const char*, const char*,
                                               const char* text)
{
    const char* shown = text ? text : "<null>";
    switch (type)
    {
    case 0:
    case 16:
    case 48:
    case 112:
        std::printf("Information: %s\n", shown);
        break;
    case 1:
    case 17:
    case 49:
    case 113:
        std::printf("Warning: %s\n", shown);
        break;
    case 2:
    case 18:
    case 50:
    case 114:
        std::printf("Error: %s\n", shown);
        break;
    default:
        std::printf("%s\n", shown);
        break;
    }
    return 16;
}

bool ZEQKelMsgDisplay::GetNLSMessage(const char*, const char*, const char**, int, char*, int)
{
    return false;
}

void ZEQKelMsgDisplay::CloseDisplayWindow(int) {}

bool ZEQKelMsgDisplay::IsMsgEnabled(const char* catalog, const char* msgId)
{
    return !gIgnoreList.Contains(catalog, msgId);
}

bool ZEQKelMsgDisplay::IsMsgEnabled(const char* msgId)
{
    return IsMsgEnabled(m_pMsgCatalog, msgId);
}

void ZEQKelMsgDisplay::IgnoreMsg(const char* catalog, const char* msgId)
{
    gIgnoreList.Add(catalog, msgId);
}

void ZEQKelMsgDisplay::IgnoreMsg(const char* msgId)
{
    IgnoreMsg(m_pMsgCatalog, msgId);
}
