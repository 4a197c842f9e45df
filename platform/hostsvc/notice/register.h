#pragma once
// The host's message centre (INoticeManager): the payees' confirmation invitations and the
// agent's pending notices. The tax servers this installation talks to offer no invitation service,
// so nobody is ever awaiting a confirmation and an invitation is refused with its reason; the
// lists are real, so the views' dialogs work on them as they are. The notices come from the
// servers' notice service (NX001) through the cloud channel when FetchNotices runs (on a worker
// thread); an offline login fetches nothing. The start-up repair of the notice table
// (INoticeRepairs) is in noticerepairs.h.
#include "kernel/com/com.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

ComPtr<INoticeManager> NewNoticeManager();
// Registers a new message centre as the service of INoticeManager.
void RegisterNoticeManager(IServiceFactory* factory);

}  // namespace qwt
