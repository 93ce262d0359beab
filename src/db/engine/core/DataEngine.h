#pragma once
// The engine core: one per process for the application (tests make their
// own). It holds the settings and the lock layout, the locale list, the
// sessions, the per-engine services of the layers above (such as the file
// registry), the last-error record and the record-event hooks.
//
// Thread safety: the settings and the lock layout are written only while the
// engine is not initialised and are then read without locks. The session
// list, the services, the locales, the hooks, the random generator and the
// last-error record each have a lock of their own; every method below is safe
// to call from any thread.
//
// Layers below the sessions are given a TDataEngine& when constructed; none of
// them reaches for a global.

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/DataSessionBase.h"
#include "db/engine/core/EngineHooks.h"
#include "db/engine/core/EngineService.h"
#include "db/engine/core/EngineSettings.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/core/ErrorNames.h"
#include "db/engine/core/Locale.h"
#include "db/engine/core/LockLayout.h"
#include "db/engine/core/Md5.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace cairn {

class TDataEngine : public TEngineSettings, public TLockLayout {
public:
    // Fills the defaults; computes the lock layout for them so that it is
    // usable even before Initialize.
    TDataEngine();
    TDataEngine(const TDataEngine&) = delete;
    TDataEngine& operator=(const TDataEngine&) = delete;
    ~TDataEngine();

    // Takes the lock-file name (empty keeps the current one), builds the locale
    // list, seeds the random generator, recomputes the signature digest and the
    // lock layout from the settings, and marks the engine initialised.
    void Initialize(const std::string& LockFileName = {});
    // Frees the sessions, then the services (file lists), then the locales,
    // and marks the engine uninitialised.
    void Reset();
    bool Initialized() const { return FInitialized; }

    // --- Engine signature ------------------------------------------------------
    // FSignature is a setting (10 characters by default); FSignatureDigest is
    // its MD5, what table-file headers carry.
    std::string FSignature = DefaultEngineSignature;
    TMd5Digest FSignatureDigest{};
    void SetSignature(std::string_view Signature);

    // --- Sessions ----------------------------------------------------------------
    // The engine takes ownership and returns the session.
    TDataSessionBase& StartDataSession(std::unique_ptr<TDataSessionBase> Session);
    template <class TSession, class... Args>
    TSession& StartDataSession(Args&&... args)
    {
        auto session = std::make_unique<TSession>(std::forward<Args>(args)...);
        TSession& result = *session;
        StartDataSession(std::unique_ptr<TDataSessionBase>(std::move(session)));
        return result;
    }
    // Removes and frees the session; one the engine does not hold is ignored.
    void CloseDataSession(TDataSessionBase& Session);
    std::size_t DataSessionCount() const;

    // --- Services of the layers above -------------------------------------------
    // The engine's one TService, made from (*this) on first use. TService must
    // derive from TEngineService. The reference stays valid until Reset.
    template <class TService>
    TService& Service()
    {
        std::lock_guard lock(FServiceSection);
        auto& slot = FServices[std::type_index(typeid(TService))];
        if (!slot)
            slot = std::make_unique<TService>(*this);
        return static_cast<TService&>(*slot);
    }

    // --- Locales -----------------------------------------------------------------
    std::vector<TLocale> Locales() const;
    bool IsValidLocale(std::int32_t LocaleID) const;
    // The map of the locale; an unknown ID gives the map of locale 0. The
    // reference lives as long as the process.
    const TLocaleCharMap& GetLocaleCharMap(std::int32_t LocaleID) const;
    // By name or short name, without regard to case.
    std::optional<std::int32_t> FindLocale(std::string_view Name) const;

    // --- Table-file format versions ----------------------------------------------
    static bool ValidVersion(std::uint8_t VersionByte);
    // "1.00" ... "4.00"; "" for an invalid byte.
    static std::string VersionToStr(std::uint8_t VersionByte);

    // --- Errors --------------------------------------------------------------------
    // Under the error lock: replaces the last-error record with the code, the
    // names and the pending operating-system and socket error numbers, sets
    // those pending numbers back to 0, and throws ECairnEngineError.
    [[noreturn]] void RaiseError(std::uint16_t ErrorCode, const TErrorNames& Names = {});

    // The pending operating-system error: the engine code that the errno of the
    // latest failed file operation was mapped to (11010 ... 11047), and that
    // errno itself when known. Taken into the next error raised.
    void SetOSErrorNumber(std::uint16_t Code, std::int32_t SystemError = 0);
    std::uint16_t OSErrorNumber() const;
    void SetSocketErrorNumber(std::int32_t Code);
    std::int32_t SocketErrorNumber() const;

    // A copy of the last-error record.
    TErrorRecord LastError() const;
    // The text of a code filled from the last-error record, cut to 254
    // characters (without the "Cairn Engine Error # " prefix).
    std::string GetErrorString(std::uint16_t ErrorCode) const;

    static std::string TranslateErrorConstant(std::uint16_t Code);
    // The code of an engine error; CAIRN_OSUNKNOWN for anything else.
    static std::uint16_t ConvertExceptionToCode(const std::exception& E);
    static std::uint16_t ConvertExceptionToCode(const std::exception_ptr& E);

    // --- Hooks -----------------------------------------------------------------------
    void SetTriggerHook(TTriggerHook Hook);
    void SetErrorHook(TErrorHook Hook);
    // Calls the trigger hook, if any; what it throws passes to the caller.
    void Trigger(TTriggerType Type, TDataSession* Session, const std::uint8_t* OldRecord,
                 std::uint8_t* NewRecord, std::int32_t RecordNumber, TDataCursor* Cursor,
                 TDataDirectory* Directory) const;
    // Asks the error hook what to do with Error; Fail without a hook.
    TErrorResponse Error(TErrorType Type, TDataSession* Session, const std::exception& Error,
                         std::uint8_t* Record, std::int32_t RecordNumber, TDataCursor* Cursor,
                         TDataDirectory* Directory) const;

    // --- Miscellaneous -------------------------------------------------------------
    // A uniform pseudo-random number in [0, Range); 0 when Range is 0.
    std::uint32_t Random(std::uint32_t Range);

    // The first path TempDirectory + <first five digits of the thread number>
    // + <0, 1, 2 ...> + Extension for which Exists is false (default: no such
    // entry on disk). A separator is put after a non-empty folder that lacks one.
    std::string GetTempFileName(const std::string& TempDirectory, const std::string& Extension,
                                const std::function<bool(const std::string&)>& Exists = {}) const;

private:
    std::atomic<bool> FInitialized = false;

    mutable std::mutex FSessionSection;
    std::vector<std::unique_ptr<TDataSessionBase>> FSessions;

    // Recursive: a service may ask for another while it is being made.
    std::recursive_mutex FServiceSection;
    std::map<std::type_index, std::unique_ptr<TEngineService>> FServices;

    mutable std::mutex FLocaleSection;
    std::vector<TLocale> FLocales;

    mutable std::mutex FHookSection;
    TTriggerHook FTriggerHook;
    TErrorHook FErrorHook;

    std::mutex FRandomSection;
    std::mt19937 FRandom;

    mutable std::mutex FErrorSection;
    TErrorRecord FLastError;
    std::uint16_t FOSErrorNumber = 0;
    std::int32_t FSystemErrorNumber = 0;
    std::int32_t FSocketErrorNumber = 0;
};

}  // namespace cairn
