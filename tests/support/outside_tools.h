// Programs outside the suite that check what keldrun writes: a JSON Schema validator and a browser.
#pragma once

#include <string>

struct tool_result {
    bool available = false;  // false: the tool cannot run here, and why says so
    std::string why;
    std::string output;      // the validator's errors, or the browser's DOM
    bool passed = false;     // the validator found no error, or the browser gave a page
};

// Whether a tool that cannot run fails its test rather than skipping it: set KELDRUN_REQUIRE_TOOLS=1
// where the tools are installed on purpose (scripts/bootstrap test does), so that a broken install
// cannot pass as a skip.
bool outside_tools_required();

// Validates the JSON file against the plan's schema (itself checked against its meta-schema) with
// Python's jsonschema; output lists the errors, one a line.
tool_result validate_plan_schema(const std::string& json_path);

// The same against any schema file.
tool_result validate_schema(const std::string& schema_path, const std::string& json_path);

// Loads the page in headless Chromium, with a fresh profile and nothing fetched in the background,
// and returns the DOM as it stands after loading. A browser that has not given the page within a
// minute is killed with its helpers and counts as one that cannot run here.
tool_result browser_dom(const std::string& html_path);
