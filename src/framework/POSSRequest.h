#pragma once
// Device request and device response: one pair per model or protocol. They
// live for one request (or one dialog exchange) and can write themselves as
// the exchange log files of the archive.
#include <string>

class TPOSSRequest {
public:
    explicit TPOSSRequest(std::string tmpDir);
    TPOSSRequest(const TPOSSRequest&) = delete;
    TPOSSRequest& operator=(const TPOSSRequest&) = delete;
    virtual ~TPOSSRequest() = default;

    // Folder for exchange files (the machine's temporary folder).
    const std::string& tmpDir() const { return tmpDir_; }
    const std::string& id() const { return id_; }

    // Writes the exchange log file; the base writes nothing.
    virtual void SaveTo(const std::string& fileName) const { (void)fileName; }
    // Nothing was built for the device.
    virtual bool IsEmpty() const = 0;

private:
    std::string tmpDir_;
    std::string id_;
};

class TPOSSResponse {
public:
    explicit TPOSSResponse(std::string tmpDir);
    TPOSSResponse(const TPOSSResponse&) = delete;
    TPOSSResponse& operator=(const TPOSSResponse&) = delete;
    virtual ~TPOSSResponse() = default;

    const std::string& tmpDir() const { return tmpDir_; }
    const std::string& id() const { return id_; }
    void SetId(const std::string& value) { id_ = value; }

    virtual void SaveTo(const std::string& fileName) const { (void)fileName; }
    // Nothing was received from the device.
    virtual bool IsEmpty() const = 0;

private:
    std::string tmpDir_;
    std::string id_;
};
