/// \file ZEQKelMetaClass.h
/// Run-time class descriptions (ZEQKelMetaClass) and the user message classes.
#ifndef ZEQKEL_METACLASS_H
#define ZEQKEL_METACLASS_H

#include "ZEQKelExport.h"

#include <cstddef>

/// The run-time description of one registered class: its name and the
/// description of its parent. Meta classes only exist as static members
/// (mMetaObject) and are initialised by the loader; they are never made or
/// destroyed on the heap.
class ZEQKEL_EXPORT ZEQKelMetaClass
{
public:
    /// Stores both pointers, copies nothing; `parent` is null only for the root.
    constexpr ZEQKelMetaClass(const char* name, const ZEQKelMetaClass* parent) noexcept
        : mName(name), mParent(parent)
    {
    }

    /// The registered name.
    const char* IsA() const noexcept { return mName; }

    /// 1 when `name` names this class or one of its ancestors (case-sensitive), else 0.
    int IsAKindOf(const char* name) const noexcept;
    /// 1 when `other` is this meta class or one of its ancestors (by address),
    /// else 0 (also for null).
    int IsAKindOf(const ZEQKelMetaClass* other) const noexcept;

private:
    static void* operator new(std::size_t) noexcept { return nullptr; }
    static void operator delete(void*) noexcept {}

    const char* mName;
    const ZEQKelMetaClass* mParent;
};

// ---- user messages ----------------------------------------------------------

/// One parameter of a user message: the value as text, made when the parameter
/// is made. A message's default text refers to its parameters as /P1 ... /P9.
class ZEQKEL_EXPORT ZEQKelWrappedParameter
{
public:
    enum
    {
        cTextSize = 300 ///< Bytes of the text array, terminator included.
    };

    /// The empty text.
    constexpr ZEQKelWrappedParameter() noexcept : mText{} {}
    /// A copy of the text, cut to 299 characters; "" for a null text.
    ZEQKelWrappedParameter(const char* text) noexcept;
    /// The value as "%d" writes it.
    ZEQKelWrappedParameter(int value) noexcept;
    /// The value as "%ld" writes it.
    ZEQKelWrappedParameter(long value) noexcept;
    /// The value as "%g" writes it.
    ZEQKelWrappedParameter(double value) noexcept;
    /// A copy of the other's text.
    ZEQKelWrappedParameter(const ZEQKelWrappedParameter& other) noexcept;
    /// Copies the other's text; returns this parameter.
    ZEQKelWrappedParameter& operator=(const ZEQKelWrappedParameter& other) noexcept;
    /// Does nothing.
    virtual ~ZEQKelWrappedParameter() {}

    /// The parameter's text.
    const char* Text() const noexcept { return mText; }

    /// The library's parameter with the empty text, for unused parameter slots.
    static const ZEQKelWrappedParameter& ZEQKelDefaultParameter() noexcept;

private:
    char mText[cTextSize];
};

/// The display of user messages, and the base of replacement displays.
///
/// A message has a type (severity 0 information, 1 warning, 2 error in the
/// value modulo 16; the bits 16, 32 and 64 are flags for the display), a
/// catalog, an identifier within it and nine parameters. Its text comes from
/// GetNLSMessage or else from the caller's default text with /P1 ... /P9
/// replaced by the parameters ("//" gives "/"). The display shows it and
/// answers: 16 and 32 reach the caller as they are, 80 also puts the message
/// on the process-wide ignore list, anything else reaches the caller as all
/// bits set. An ignored message is not shown and its print operation returns
/// 0; StartTransaction for a catalog makes its messages visible again.
///
/// The default display prints to standard output and answers 16. An
/// application derives its own display, overrides the protected virtual
/// operations and installs a factory for it with SetFactory.
class ZEQKEL_EXPORT ZEQKelMsgDisplay
{
public:
    /// Makes a new display (on the heap, deleted by the caller), or null.
    using Factory = ZEQKelMsgDisplay* (*)();
    /// One message parameter.
    using Parameter = ZEQKelWrappedParameter;

    enum
    {
        cTextAreaSize = 3000, ///< Bytes of a composed message, terminator included.
        cInformation = 0,     ///< The type of an information.
        cWarning = 17,        ///< The type of a warning.
        cError = 114          ///< The type of an error.
    };

    /// Frees the catalog's copy.
    virtual ~ZEQKelMsgDisplay();
    /// Not copyable.
    ZEQKelMsgDisplay(const ZEQKelMsgDisplay&) = delete;
    /// Not assignable.
    ZEQKelMsgDisplay& operator=(const ZEQKelMsgDisplay&) = delete;

    /// Displays live on the C heap; null when no memory is left (no
    /// constructor runs then). Derived displays inherit this.
    static void* operator new(std::size_t size) noexcept;
    /// Gives a display's memory back to the C heap.
    static void operator delete(void* p) noexcept;

    /// Installs the factory behind Create(); a null factory is ignored.
    static void SetFactory(Factory factory);
    /// A new display from the installed factory (null if it gives none); the
    /// caller deletes it.
    static ZEQKelMsgDisplay* Create();
    /// A new default display without a catalog (null when no memory is left).
    static ZEQKelMsgDisplay* CreateInstance();

    /// Keeps a copy of the catalog name (none for null, or when no memory is left).
    void SetMsgCatalog(const char* catalog);

    /// Shows a message of this display's catalog; 0 when it is ignored, else
    /// the display's answer (16, 32, 80 or all bits set).
    unsigned long PrintMessage(unsigned long type, const char* msgId, const char* defaultText,
                               const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessage() with the error type.
    unsigned long PrintErrorMessage(const char* msgId, const char* defaultText,
                                    const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                                    const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessage() with the warning type.
    unsigned long PrintWarningMessage(const char* msgId, const char* defaultText,
                                      const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                                      const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessage() with the information type.
    unsigned long PrintInfoMessage(const char* msgId, const char* defaultText,
                                   const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                                   const Parameter& p9 = Parameter::ZEQKelDefaultParameter());

    /// PrintMessage() through a display from Create() with the given catalog,
    /// made and deleted for this one message; 0 when no display can be had.
    static unsigned long
    PrintMessageOfCatalog(unsigned long type, const char* catalog, const char* msgId,
                          const char* defaultText,
                          const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                          const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessageOfCatalog() with the error type.
    static unsigned long
    PrintErrorMessageOfCatalog(const char* catalog, const char* msgId, const char* defaultText,
                               const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                               const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessageOfCatalog() with the warning type.
    static unsigned long
    PrintWarningMessageOfCatalog(const char* catalog, const char* msgId, const char* defaultText,
                                 const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                                 const Parameter& p9 = Parameter::ZEQKelDefaultParameter());
    /// PrintMessageOfCatalog() with the information type.
    static unsigned long
    PrintInfoMessageOfCatalog(const char* catalog, const char* msgId, const char* defaultText,
                              const Parameter& p1 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p2 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p3 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p4 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p5 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p6 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p7 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p8 = Parameter::ZEQKelDefaultParameter(),
                              const Parameter& p9 = Parameter::ZEQKelDefaultParameter());

    /// Removes every ignore-list entry of the catalog and opens a transaction.
    static void StartTransaction(const char* catalog);
    /// Closes a transaction; when none is left open (or the count went below
    /// zero) asks a display from Create() to close its window.
    static void EndTransaction(int mode);

protected:
    /// A display without a catalog.
    ZEQKelMsgDisplay() noexcept : m_pMsgCatalog(nullptr) {}
    /// A display with a copy of the catalog name (none when no memory is left).
    explicit ZEQKelMsgDisplay(const char* catalog) noexcept;

    /// Shows the text and answers. The default prints "Information: ",
    /// "Warning: " or "Error: " and the text for the types it knows, the bare
    /// text for any other type, and answers 16.
    virtual unsigned long DisplayMessage(unsigned long type, const char* catalog, const char* msgId,
                                         const char* text);
    /// The catalog's text of the message with the parameters put in, written
    /// into `out` (outSize bytes, preset to "?"); false when there is none. The
    /// default has no catalog texts.
    virtual bool GetNLSMessage(const char* catalog, const char* msgId, const char** params,
                               int paramCount, char* out, int outSize);
    /// Called when the outermost transaction ends. The default does nothing.
    virtual void CloseDisplayWindow(int mode);
    /// False when the pair is on the ignore list (a null catalog or identifier
    /// counts as the empty text).
    virtual bool IsMsgEnabled(const char* catalog, const char* msgId);
    /// IsMsgEnabled() for this display's catalog.
    virtual bool IsMsgEnabled(const char* msgId);
    /// Puts the pair on the ignore list unless it is there already.
    virtual void IgnoreMsg(const char* catalog, const char* msgId);
    /// IgnoreMsg() for this display's catalog.
    virtual void IgnoreMsg(const char* msgId);

    static int m_TransactionCount; ///< Open transactions.
    static bool m_bErrorMessage;   ///< For derived displays; the library leaves it alone.

private:
    // False when a catalog was asked for and its copy could not be made.
    bool TakeCatalog(const char* catalog);

    static Factory m_pFactory;

    char* m_pMsgCatalog; // own copy (C heap), or null
};

#endif
