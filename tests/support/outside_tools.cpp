// Programs outside the suite that check what keldrun writes.
#include "support/outside_tools.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/support.h"

namespace {

// Exit status 77 says the module is missing, so that only a real check can fail a test.
const char* const validator =
    "import json, sys\n"
    "try:\n"
    "    import jsonschema\n"
    "except ImportError:\n"
    "    sys.exit(77)\n"
    "schema = json.load(open(sys.argv[1]))\n"
    "cls = jsonschema.validators.validator_for(schema)\n"
    "cls.check_schema(schema)\n"
    "errors = sorted(cls(schema).iter_errors(json.load(open(sys.argv[2]))), key=str)\n"
    "for e in errors:\n"
    "    print('/'.join(str(p) for p in e.absolute_path) + ': ' + e.message)\n"
    "sys.exit(1 if errors else 0)\n";

// Long enough for a loaded machine under ctest -j, short enough that a hung browser ends its test
// well within ctest's own timeout.
constexpr double browser_seconds = 60;

}  // namespace

bool outside_tools_required() {
    const char* required = std::getenv("KELDRUN_REQUIRE_TOOLS");
    return required && std::strcmp(required, "") != 0 && std::strcmp(required, "0") != 0;
}

tool_result validate_plan_schema(const std::string& json_path) { return validate_schema(KELDRUN_PLAN_SCHEMA, json_path); }

tool_result validate_schema(const std::string& schema_path, const std::string& json_path) {
    tool_result result;
    const std::string python = find_program("python3");
    if (python.empty()) {
        result.why = "python3 is not installed (scripts/bootstrap test installs it with python3-jsonschema)";
        return result;
    }
    const binary_run run = run_binary({"-c", validator, schema_path, json_path}, python);
    if (run.status == 77) {
        result.why = "Python's jsonschema is not installed (Debian package python3-jsonschema)";
        return result;
    }
    result.available = true;
    result.passed = run.status == 0;
    result.output = run.out + run.err;
    return result;
}

tool_result browser_dom(const std::string& html_path) {
    tool_result result;
    std::string chromium = find_program("chromium");
    if (chromium.empty()) chromium = find_program("chromium-browser");
    if (chromium.empty()) {
        result.why = "Chromium is not installed (Debian package chromium; scripts/bootstrap test installs it)";
        return result;
    }
    // A container's shared-memory mount is often too small for the renderer; ordinary temporary
    // files do as well for one page.
    std::vector<std::string> args{"--headless", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                  "--user-data-dir=" + make_scratch_folder()};
    // Chromium's sandbox refuses to start as root.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("--dump-dom");
    args.push_back("file://" + html_path);
    const binary_run run = run_binary(args, chromium, standard_output::captured, browser_seconds);
    if (run.timed_out) {
        result.why = "Chromium had not given the page after " + std::to_string(static_cast<int>(browser_seconds)) +
                     " s and was killed: " + run.err.substr(0, 400);
        return result;
    }
    if (run.status != 0 || run.out.find("<html") == std::string::npos) {
        result.why = "Chromium did not run here (status " + std::to_string(run.status) + "): " +
                     run.err.substr(0, 400);
        return result;
    }
    result.available = true;
    result.passed = true;
    result.output = run.out;
    return result;
}
