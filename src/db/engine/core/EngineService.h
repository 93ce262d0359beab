#pragma once
// A per-engine object that a higher layer attaches to the engine (the
// registry of open files is one). The engine owns it and frees it in Reset,
// after the sessions and before the locales.

namespace cairn {

class TEngineService {
public:
    TEngineService() = default;
    TEngineService(const TEngineService&) = delete;
    TEngineService& operator=(const TEngineService&) = delete;
    virtual ~TEngineService() = default;
};

}  // namespace cairn
