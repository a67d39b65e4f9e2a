#pragma once
// The turning wheel of the wait windows (12 frames, 100 ms each, looping).
#include <QLabel>
#include <QTimer>

class TWaitAnimation : public QLabel {
    Q_OBJECT
public:
    explicit TWaitAnimation(QWidget* parent = nullptr);
    void Play();
    void Stop();
    bool Playing() const { return timer_.isActive(); }
    int Frame() const { return frame_; }

private:
    void Step();
    QTimer timer_;
    int frame_ = 0;
};
