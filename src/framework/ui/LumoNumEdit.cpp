/*
 * Configures numeric edits as ungrouped integer fields and keeps their read-only state and
 * background in step.
 */
#include "framework/ui/LumoNumEdit.h"

#include "framework/ui/LumoDialogSupport.h"

void SetNumEditRange(TEdNum& edit, std::int32_t minimum, std::int32_t maximum)
{
    edit.SetRange(minimum, maximum);
    // Ports, counts and milliseconds: 4044, not "4,044" or "4 044".
    edit.SetGroupDigits(false);
}

void SetNumEditReadOnly(TEdNum& edit, bool readOnly)
{
    edit.SetxReadOnly(readOnly);
    // Works on a copy, so the other palette colours stay as they were.
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, ReadOnlyColor(readOnly));
    edit.setPalette(palette);
}
