#pragma once
// The style dialog of an FM4000 printer: the style's name and the text of its total line.
#include "framework/ui/FormBaseVisualStyle.h"

class QLineEdit;

class TFM4000VisualStyleForm : public TBaseVisualStyleForm {
public:
    TFM4000VisualStyleForm();
    void Load(const TLumoVisualStyle& style) override;
    void Store(TLumoVisualStyle& style) override;

    QLineEdit* ebTotalLine = nullptr;
};
