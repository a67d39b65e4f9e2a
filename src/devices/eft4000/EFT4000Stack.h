#pragma once
// The EFT4000 command stack: the shared stack layers under the eFT4000 names.
#include "deviceedge/CommandStack.h"
#include "devices/fm4000/FT4000ResponseData.h"
#include "devices/eft4000/EFT4000Utils.h"

using TEFT4000CommandDataItem = devstack::TCommandDataItem;
using TEFT4000CommandDataList = devstack::TCommandDataList;
using TEFT4000CommandData = devstack::TCommandData<EFT4000Family>;
using TEFT4000CommandRqData = devstack::TCommandRqData<EFT4000Family>;
using TEFT4000CommandRsData = ft4000cmd::TAckNakCommandRsData<EFT4000Family>;
using TEFT4000NoneCommandRsData = ft4000cmd::TAckNakNoneCommandRsData<EFT4000Family>;
using TEFT4000Exception = devstack::TStackException<EFT4000Family>;
using TEFT4000Command = devstack::TCommand<EFT4000Family>;
using TEFT4000BaseTalk = devstack::TBaseTalk<EFT4000Family>;
using TEFT4000CommandTalk = devstack::TCommandTalk<EFT4000Family>;
using TEFT4000Talk = devstack::TTalk<EFT4000Family>;
using TEFT4000CheckEvent = TEFT4000CommandTalk::TCheckEvent;
