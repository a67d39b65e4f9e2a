#pragma once
// A label that behaves like a hyperlink, and the small inline markup that
// messages of the message log may carry (<B>, <I>, <U>, <\>, <C..>, <F..>, <S..>).
#include "library/ui/UiFont.h"
#include <QLabel>
#include <string>
#include <vector>

class TLabelLink : public QLabel {
    Q_OBJECT
public:
    explicit TLabelLink(QWidget* owner = nullptr);

    bool LinkEnabled() const { return linkEnabled_; }
    void SetLinkEnabled(bool v) { linkEnabled_ = v; }
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool v);
    const TUiFont& HotTrackFont() const { return hotTrackFont_; }
    void SetHotTrackFont(const TUiFont& f);
    const TUiFont& NormalFont() const { return normalFont_; }
    void SetNormalFont(const TUiFont& f);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int w);
    bool MouseInside() const { return mouseInside_; }

    // The label's own font and colour as currently shown.
    TUiFont CurrentFont() const;
    void SetCurrentFont(const TUiFont& f);

signals:
    void OnLinkLabelExecute(TLabelLink* sender);
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void ApplyFonts();
    void FitToWidth();

    bool linkEnabled_ = true;
    bool hotTrack_ = true;
    TUiFont hotTrackFont_;
    TUiFont normalFont_;
    int maxWidth_ = 0;
    bool mouseInside_ = false;
    bool pressed_ = false;
};

struct TMarkupRun {
    int Position = 0;   // 1-based index in the plain text of the first character in this font
    TUiFont Font;
};

// Plain receives Source without its effective tags; Runs (when given) gets one
// run per effective tag, in text order.
void ParseMessageMarkup(const std::string& source, std::string& plain, std::vector<TMarkupRun>* runs,
                        const TUiFont* baseFont);
