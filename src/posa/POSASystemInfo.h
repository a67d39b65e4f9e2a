#pragma once
// Timing stamps of the processing of one request (date-times in days since
// 30 December 1899; 0 is not set).
class TPOSASystemInfo {
public:
    double PossRsPingReceive = 0;      // the device's readiness answer came in
    double PossPingSend = 0;           // the readiness check was sent
    double PosaRsSend = 0;             // the response is about to be written
    double PossRsReceive = 0;          // the device's result came in
    double PossSend = 0;               // the device operation was sent
    double PosaRequestProcessStart = 0;  // processing of the request started

    void Clear() { *this = TPOSASystemInfo(); }
    void SetPosaRequestProcessStart(double v) { PosaRequestProcessStart = v; }
    void SetPossPingSend(double v) { PossPingSend = v; }
    void SetPossRsPingReceive(double v) { PossRsPingReceive = v; }
    void SetPossSend(double v) { PossSend = v; }
    void SetPossRsReceive(double v) { PossRsReceive = v; }
    void SetPosaRsSend(double v) { PosaRsSend = v; }
};
