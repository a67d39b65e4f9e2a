/*
 * Plain holders for an address, nested so that street and coordinates form objects of their own,
 * as they form elements of their own in the document. Nothing is checked or converted here.
 */
#pragma once
// Where a cash register stands: address with street and GPS coordinates,
// all kept as the texts that arrived.
#include <memory>
#include <string>

class TPOSARegisterAddressStreet {
public:
    std::string LocalNum;
    std::string GlobalNum;
    std::string Name;

    void SetLocalNum(const std::string& v) { LocalNum = v; }
    void SetGlobalNum(const std::string& v) { GlobalNum = v; }
    void SetName(const std::string& v) { Name = v; }
};

class TPOSARegisterAddressGps {
public:
    std::string Longitude;
    std::string Latitude;

    void SetLongitude(const std::string& v) { Longitude = v; }
    void SetLatitude(const std::string& v) { Latitude = v; }
};

class TPOSARegisterAddress {
public:
    std::string PostalCode;
    std::string City;
    std::string Name;
    // Both parts are created with the address, so the reader and writer can go straight through
    // them. Being unique pointers, they make an address movable but not copyable.
    std::unique_ptr<TPOSARegisterAddressGps> Gps = std::make_unique<TPOSARegisterAddressGps>();
    std::unique_ptr<TPOSARegisterAddressStreet> Street = std::make_unique<TPOSARegisterAddressStreet>();

    void SetPostalCode(const std::string& v) { PostalCode = v; }
    void SetCity(const std::string& v) { City = v; }
    void SetName(const std::string& v) { Name = v; }
};
