#pragma once
// POSA requests of interface 2.1 as Ledra writes them, one of every kind,
// for the end-to-end tests of the model families: the text of a request file
// (windows-1250) whose answer goes to "<name>.ars".
#include <string>
#include <vector>

namespace sim {

// The names: ping, getInfo, sale, saleRefund, payment, paymentRefund, cashIn,
// cashOut, reportX, reportZ, reportIDate, reportINumber, displayText,
// openDrawer, lastBillCopy, billCopy, billCopyCash, reportZCopy, registerLocation.
std::string PosaRequestText(const std::string& name, const std::string& authorId);
const std::vector<std::string>& PosaRequestNames();

}  // namespace sim
