#pragma once
// The FT4000 command stack: the shared stack layers under the FM4000 names.
#include "deviceedge/CommandStack.h"
#include "devices/fm4000/FT4000ResponseData.h"
#include "devices/fm4000/FT4000Utils.h"

using TFT4000CommandDataItem = devstack::TCommandDataItem;
using TFT4000CommandDataList = devstack::TCommandDataList;
using TFT4000CommandData = devstack::TCommandData<FT4000Family>;
using TFT4000CommandRqData = devstack::TCommandRqData<FT4000Family>;
using TFT4000CommandRsData = ft4000cmd::TAckNakCommandRsData<FT4000Family>;
using TFT4000NoneCommandRsData = ft4000cmd::TAckNakNoneCommandRsData<FT4000Family>;
using TFT4000Exception = devstack::TStackException<FT4000Family>;
using TFT4000Command = devstack::TCommand<FT4000Family>;
using TFT4000BaseTalk = devstack::TBaseTalk<FT4000Family>;
using TFT4000CommandTalk = devstack::TCommandTalk<FT4000Family>;
using TFT4000Talk = devstack::TTalk<FT4000Family>;
using TFT4000CheckEvent = TFT4000CommandTalk::TCheckEvent;
