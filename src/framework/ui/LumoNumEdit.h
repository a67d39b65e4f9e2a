#pragma once
// The few things the dialogs do with the library's numeric edit, in one
// place: integer fields with a range, read-only with the button-face colour.
#include <QObject>
#include <cstdint>

#include "library/ui/Edit.h"

inline std::int32_t NumEditValue(const TEdNum& edit) { return edit.GetAsInteger(); }
// A value of the configuration (or of the device): shown as it is, also
// outside the field's range, and given back unchanged until the user edits
// it, so that OK never changes a setting nobody touched.
inline void SetNumEditValue(TEdNum& edit, std::int32_t value) { edit.LoadValue(value); }
// An integer field: its range, and its digits without group separators. A
// value the field holds outside the new range stays.
void SetNumEditRange(TEdNum& edit, std::int32_t minimum, std::int32_t maximum);
// Read-only, with the background that tells so.
void SetNumEditReadOnly(TEdNum& edit, bool readOnly);

// Calls `handler` whenever the value changes.
template <class Handler>
void OnNumEditChange(TEdNum& edit, QObject* context, Handler handler)
{
    QObject::connect(&edit, &TEdNum::OnChange, context, handler);
}
