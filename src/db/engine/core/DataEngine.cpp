/*
 * Runs the life cycle of the engine: it is set up from its settings, takes ownership of sessions,
 * answers locale, version and random-number queries, and is torn down in a fixed order. Initialize
 * may be preceded by changes to the settings, so it derives the digest and the lock layout afresh.
 * Reset undoes the rest, sessions first, because their teardown may still need the services and
 * locales. Each shared list is touched under its own mutex, and sessions and services are
 * destroyed with that mutex released.
 */
#include "db/engine/core/DataEngine.h"

#include "db/engine/core/FormatVersion.h"

#include <algorithm>
#include <chrono>

namespace cairn {

// TEngineSettings is the first base and so is ready when the lock layout reads the settings.
// Likewise FSignature is declared before FSignatureDigest, which is computed from it; changing
// either order would read unconstructed members.
TDataEngine::TDataEngine()
    : TLockLayout(ComputeLockLayout(LargeFileSupport(), FMaximumNumRecords)),
      FSignatureDigest(Md5(FSignature))
{
}

TDataEngine::~TDataEngine()
{
    // Run while the mutexes and the error record still exist, since a session being freed may call
    // back into the engine.
    Reset();
}

void TDataEngine::Initialize(const std::string& LockFileName)
{
    if (!LockFileName.empty())
        FLockFileName = LockFileName;
    {
        std::lock_guard lock(FLocaleSection);
        // Locale 0 is the only one: see Locale.h for why installed system
        // locales are not offered.
        FLocales = {TLocale{AnsiLocaleID, "ANSI Standard", "ANSI"}};
    }
    {
        std::lock_guard lock(FRandomSection);
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        FRandom.seed(device() ^ static_cast<std::uint32_t>(now));
    }
    FSignatureDigest = Md5(FSignature);
    // Assigns only the lock-layout base and leaves the settings and the other members alone.
    static_cast<TLockLayout&>(*this) = ComputeLockLayout(LargeFileSupport(), FMaximumNumRecords);
    FInitialized = true;
}

void TDataEngine::Reset()
{
    std::vector<std::unique_ptr<TDataSessionBase>> sessions;
    {
        // The list is emptied under the lock but freed after it. FSessionSection is not recursive,
        // so a session that called CloseDataSession or DataSessionCount from its destructor would
        // otherwise deadlock.
        std::lock_guard lock(FSessionSection);
        sessions.swap(FSessions);
    }
    // Newest first: a later session may lean on what an earlier one opened.
    while (!sessions.empty())
        sessions.pop_back();

    std::map<std::type_index, std::unique_ptr<TEngineService>> services;
    {
        std::lock_guard lock(FServiceSection);
        services.swap(FServices);
    }
    services.clear();

    {
        std::lock_guard lock(FLocaleSection);
        FLocales.clear();
    }
    FInitialized = false;
}

void TDataEngine::SetSignature(std::string_view Signature)
{
    FSignature = std::string(Signature);
    FSignatureDigest = Md5(FSignature);
}

TDataSessionBase& TDataEngine::StartDataSession(std::unique_ptr<TDataSessionBase> Session)
{
    // Session must not be null, as the result dereferences it. The reference survives growth of
    // the vector, which moves the owning pointers and not the sessions.
    std::lock_guard lock(FSessionSection);
    FSessions.push_back(std::move(Session));
    return *FSessions.back();
}

void TDataEngine::CloseDataSession(TDataSessionBase& Session)
{
    std::unique_ptr<TDataSessionBase> closing;
    {
        std::lock_guard lock(FSessionSection);
        const auto it = std::find_if(FSessions.begin(), FSessions.end(),
                                     [&](const auto& s) { return s.get() == &Session; });
        if (it == FSessions.end())
            return;
        closing = std::move(*it);
        FSessions.erase(it);
    }
    // Freed outside the lock: the session's own teardown may call back in.
}

std::size_t TDataEngine::DataSessionCount() const
{
    std::lock_guard lock(FSessionSection);
    return FSessions.size();
}

std::vector<TLocale> TDataEngine::Locales() const
{
    std::lock_guard lock(FLocaleSection);
    return FLocales;
}

bool TDataEngine::IsValidLocale(std::int32_t LocaleID) const
{
    // Answered before the list is searched, so locale 0 is valid even before Initialize and after
    // Reset, when the list is empty. FindLocale finds nothing in that state.
    if (LocaleID == AnsiLocaleID)
        return true;
    std::lock_guard lock(FLocaleSection);
    return std::any_of(FLocales.begin(), FLocales.end(),
                       [&](const TLocale& l) { return l.ID == LocaleID; });
}

const TLocaleCharMap& TDataEngine::GetLocaleCharMap(std::int32_t) const
{
    return AnsiCharMap();  // locale 0 is the only locale with a map of its own
}

std::optional<std::int32_t> TDataEngine::FindLocale(std::string_view Name) const
{
    const TLocaleCharMap& map = AnsiCharMap();
    std::lock_guard lock(FLocaleSection);
    for (const TLocale& locale : FLocales) {
        if (map.CompareText(locale.Name, Name) == 0 || map.CompareText(locale.ShortName, Name) == 0)
            return locale.ID;
    }
    return std::nullopt;
}

bool TDataEngine::ValidVersion(std::uint8_t VersionByte)
{
    return IsValidFormatVersion(VersionByte);
}

std::string TDataEngine::VersionToStr(std::uint8_t VersionByte)
{
    return std::string(FormatVersionText(VersionByte));
}

std::uint32_t TDataEngine::Random(std::uint32_t Range)
{
    // Range - 1 would wrap to the largest 32-bit value for 0. The distribution includes both ends,
    // so a Range of 6 gives 0 to 5.
    if (Range == 0)
        return 0;
    std::lock_guard lock(FRandomSection);
    return std::uniform_int_distribution<std::uint32_t>(0, Range - 1)(FRandom);
}

}  // namespace cairn
