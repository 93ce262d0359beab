// The engine component's record events: the engine object's trigger and
// error hooks, turned into the component's events with components for the
// engine objects involved.
#include "db/components/CairnEngine.h"

#include "db/components/CairnDatabase.h"
#include "db/components/CairnRecord.h"
#include "db/components/CairnSession.h"
#include "db/engine/cairneng.h"

namespace cairn {

// Both lambdas capture this, so the engine object refers to this component until the destructor
// clears them. The const record buffer and the size that the hooks also receive are dropped here;
// an event sees only the one writable record.
TCairnEngine::TCairnEngine()
{
    DataEngine().SetTriggerHook([this](TTriggerType Type, TDataSession* Session, const std::uint8_t*,
                                       std::uint8_t* NewRecord, std::int32_t, TDataCursor* Cursor,
                                       TDataDirectory* Directory) {
        RunTrigger(Type, Session, NewRecord, Cursor, Directory);
    });
    DataEngine().SetErrorHook([this](TErrorType Type, TDataSession* Session, TErrorResponse& Response,
                                     const std::exception& Error, std::uint8_t* Record, std::int32_t,
                                     TDataCursor* Cursor, TDataDirectory* Directory) {
        Response = RunError(Type, Session, Error, Record, Cursor, Directory);
    });
}

TCairnEngine::~TCairnEngine()
{
    // The engine object belongs to the process-wide instance and can outlive this component, so
    // the hooks are emptied before the captured pointer goes stale.
    DataEngine().SetTriggerHook({});
    DataEngine().SetErrorHook({});
}

namespace {

TCairnDatabase* DatabaseOf(TCairnSession* Session, const TDataDirectory* Directory)
{
    return Session ? Session->FindDatabaseOf(Directory) : nullptr;
}

}  // namespace

void TCairnEngine::RunTrigger(TTriggerType Type, TDataSession* Session, std::uint8_t* Record, TDataCursor* Cursor,
                              TDataDirectory* Directory)
{
    // The numeric value of TTriggerType is the index into this array, so the two orders have to
    // change together: value 3 selects AfterUpdateTrigger.
    const TTriggerEvent* Handlers[] = {&BeforeInsertTrigger, &AfterInsertTrigger, &BeforeUpdateTrigger,
                                       &AfterUpdateTrigger, &BeforeDeleteTrigger, &AfterDeleteTrigger};
    const TTriggerEvent& Handler = *Handlers[static_cast<std::size_t>(Type)];
    if (!Handler || !Cursor) return;
    TCairnSession* SessionComponent = Instance().FindSessionOf(Session);
    TCairnRecord CurrentRecord(*Cursor, Record);
    try {
        Handler(*this, SessionComponent, DatabaseOf(SessionComponent, Directory), Cursor->ProperTableName(),
                CurrentRecord);
    } catch (const ECairnEngineError&) {
        // Passed on unchanged, so that an engine error keeps its own code instead of being wrapped
        // as a trigger error.
        throw;
    } catch (const std::exception& Error) {
        DataEngine().RaiseError(CAIRN_TRIGGERERROR, {.TableName = Cursor->ProperTableName(), .Message = Error.what()});
    }
}

TErrorResponse TCairnEngine::RunError(TErrorType Type, TDataSession* Session, const std::exception& Error,
                                      std::uint8_t* Record, TDataCursor* Cursor, TDataDirectory* Directory)
{
    const TErrorEvent& Handler = Type == TErrorType::Insert   ? OnInsertError
                                 : Type == TErrorType::Update ? OnUpdateError
                                                              : OnDeleteError;
    // Without a handler, or without a cursor to build the record on, the write fails with its
    // error.
    if (!Handler || !Cursor) return TErrorResponse::Fail;
    TCairnSession* SessionComponent = Instance().FindSessionOf(Session);
    TCairnRecord CurrentRecord(*Cursor, Record);
    TDataAction Action = TDataAction::daFail;
    // Unlike in RunTrigger, an exception from the handler is not converted here and leaves through
    // the error hook.
    Handler(*this, SessionComponent, DatabaseOf(SessionComponent, Directory), Cursor->ProperTableName(),
            CurrentRecord, Error, Action);
    // The cast carries only the number over, so the values of TDataAction have to match those of
    // TErrorResponse.
    return static_cast<TErrorResponse>(Action);
}

}  // namespace cairn
