/*
 * Turns a failing result code into the message for the query step that produced it. Each step has
 * a prefix, a list of codes it names and a fallback word. StepFailureText finds the step and takes
 * the code's name from kCodeNames only when that step lists it. StepFailure wraps that text, with
 * the code, in a WmiException.
 */
#include "disks/wmi/wmi_result_codes.h"

#include "disks/wmi/wmi_names.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Wmi {

namespace {

// Names every code that some step lists. A code is named in a message only through a step's list,
// never through this table alone.
constexpr Named<HResult> kCodeNames[] = {
    {kRegdbEClassNotReg, "REGDB_E_CLASSNOTREG"},
    {kClassENoAggregation, "CLASS_E_NOAGGREGATION"},
    {kENoInterface, "E_NOINTERFACE"},
    {kEPointer, "E_POINTER"},
    {kEInvalidArg, "E_INVALIDARG"},
    {kEOutOfMemory, "E_OUTOFMEMORY"},
    {kDispEBadIndex, "DISP_E_BADINDEX"},
    {kWbemEFailed, "WBEM_E_FAILED"},
    {kWbemENotFound, "WBEM_E_NOT_FOUND"},
    {kWbemEAccessDenied, "WBEM_E_ACCESS_DENIED"},
    {kWbemEOutOfMemory, "WBEM_E_OUT_OF_MEMORY"},
    {kWbemEInvalidParameter, "WBEM_E_INVALID_PARAMETER"},
    {kWbemEInvalidNamespace, "WBEM_E_INVALID_NAMESPACE"},
    {kWbemEInvalidClass, "WBEM_E_INVALID_CLASS"},
    {kWbemETransportFailure, "WBEM_E_TRANSPORT_FAILURE"},
    {kWbemEUnexpected, "WBEM_E_UNEXPECTED"},
    {kWbemEShuttingDown, "WBEM_E_SHUTTING_DOWN"},
    {kWbemELocalCredentials, "WBEM_E_LOCAL_CREDENTIALS"},
};

struct StepWords {
    Step step;
    const char* prefix;
    std::vector<HResult> known;  // codes worded by their own name
    const char* otherwise;       // the word for every other code
};

// One entry per Step value, all eight present: StepFailureText uses the search result without an
// end check, so each Step must appear here. GetNames alone words unlisted codes as WBEM_E_FAILED
// rather than Unknown Error.
const StepWords kSteps[] = {
    {Step::CreateLocator,
     "Error initializing IWbemLocator: ",
     {kRegdbEClassNotReg, kClassENoAggregation, kENoInterface, kEPointer},
     "Unknown Error"},
    {Step::ConnectServer,
     "Error initializing IWbemServices: ",
     {kWbemEFailed, kWbemEAccessDenied, kWbemEOutOfMemory, kWbemEInvalidParameter,
      kWbemEInvalidNamespace, kWbemETransportFailure, kWbemELocalCredentials},
     "Unknown Error"},
    {Step::SetProxyBlanket, "Coult not set proxy blanket: ", {kEInvalidArg}, "Unknown Error"},
    {Step::ExecQuery,
     "Error executing query: ",
     {kWbemEFailed, kWbemEAccessDenied, kWbemEOutOfMemory, kWbemEInvalidParameter,
      kWbemEInvalidClass, kWbemETransportFailure, kWbemEShuttingDown},
     "Unknown Error"},
    {Step::Next,
     "Error getting next element: ",
     {kWbemEOutOfMemory, kWbemEInvalidParameter, kWbemETransportFailure, kWbemEUnexpected},
     "Unknown Error"},
    {Step::GetNames,
     "Could not get properties: ",
     {kWbemEFailed, kWbemEOutOfMemory, kWbemEInvalidParameter},
     "WBEM_E_FAILED"},
    {Step::GetNameElement,
     "Could not get name from SafeArray: ",
     {kDispEBadIndex, kEOutOfMemory, kEInvalidArg},
     "Unknown Error"},
    {Step::GetProperty,
     "Could not get property: ",
     {kWbemEFailed, kWbemENotFound, kWbemEOutOfMemory, kWbemEInvalidParameter},
     "Unknown Error"},
};

}  // namespace

std::string StepFailureText(Step step, HResult result) {
    const StepWords* words =
        std::find_if(std::begin(kSteps), std::end(kSteps),
                     [step](const StepWords& entry) { return entry.step == step; });
    // Example: Step::ExecQuery with kWbemENotFound is not in that step's list, so the text is
    // "Error executing query: Unknown Error" even though kCodeNames has a name for the code.
    const bool known =
        std::find(words->known.begin(), words->known.end(), result) != words->known.end();
    return std::string(words->prefix) + (known ? NameIn(kCodeNames, result) : words->otherwise);
}

WmiException StepFailure(Step step, HResult result) {
    // The exception keeps the raw code beside the text.
    return WmiException{StepFailureText(step, result), result};
}

}  // namespace Wmi
