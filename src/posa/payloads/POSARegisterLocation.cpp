/*
 * Maps a register's identity, type and address to and from the `data` element of a location
 * request. The address is read level by level, and a missing level leaves the fields below it
 * unchanged. The register type can arrive in two places but is written in one, so a flag records
 * whether the preferred place supplied it.
 */
#include "posa/payloads/POSARegisterLocation.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

XmlNode TPOSARegisterLocation::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    posa::ReadAttrLong(data, "documentId", DocumentId);
    const XmlNode reg = data.firstChild("register");
    // The node is kept beyond this line because its `type` attribute may be needed once the
    // address has been read.
    if (reg) Register = posa::ShortStr(reg.text());

    bool typeRead = false;
    if (const XmlNode address = data.firstChild("address")) {
        if (const XmlNode name = address.firstChild("name")) {
            Address->Name = posa::ShortStr(name.text());
            if (name.hasAttribute("type")) {
                RegisterType = StrToPOSARegisterType(posa::ShortStr(name.attribute("type")));
                // Set only when the attribute exists; a `name` without a type still lets the one
                // on `register` count.
                typeRead = true;
            }
        }
        if (const XmlNode street = address.firstChild("street")) {
            posa::ReadChildShort(street, "name", Address->Street->Name);
            posa::ReadChildShort(street, "localNum", Address->Street->LocalNum);
            posa::ReadChildShort(street, "globalNum", Address->Street->GlobalNum);
        }
        posa::ReadChildShort(address, "city", Address->City);
        posa::ReadChildShort(address, "postalCode", Address->PostalCode);
        if (const XmlNode gps = address.firstChild("gps")) {
            posa::ReadChildShort(gps, "latitude", Address->Gps->Latitude);
            posa::ReadChildShort(gps, "longitude", Address->Gps->Longitude);
        }
    }
    // The fallback comes last so that it cannot override the address: with a type on both
    // elements, the one on `address/name` wins.
    if (!typeRead && reg && reg.hasAttribute("type"))
        RegisterType = StrToPOSARegisterType(posa::ShortStr(reg.attribute("type")));
    posa::ReadChildLong(data, "misc", Misc);
    return data;
}

XmlNode TPOSARegisterLocation::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    data.setAttribute("documentId", DocumentId);
    // The type goes on `register` alone, and `name` below is written without one, so reading this
    // output back takes the fallback branch of ReadData.
    posa::AppendText(data, "register", Register).setAttribute("type", POSAWireName(RegisterType));
    XmlNode address = data.appendElement("address");
    posa::AppendText(address, "name", Address->Name);
    // Street and coordinates are written as elements even when all their texts are empty.
    XmlNode street = address.appendElement("street");
    posa::AppendText(street, "name", Address->Street->Name);
    posa::AppendText(street, "localNum", Address->Street->LocalNum);
    posa::AppendText(street, "globalNum", Address->Street->GlobalNum);
    posa::AppendText(address, "city", Address->City);
    posa::AppendText(address, "postalCode", Address->PostalCode);
    XmlNode gps = address.appendElement("gps");
    posa::AppendText(gps, "latitude", Address->Gps->Latitude);
    posa::AppendText(gps, "longitude", Address->Gps->Longitude);
    posa::AppendText(data, "misc", Misc);
    return data;
}
