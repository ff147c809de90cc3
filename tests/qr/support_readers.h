#pragma once
// What the tests that check files with real readers (qpdf, poppler's
// pdftotext, pdffonts, pdfimages, pdftoppm) share.

#include <filesystem>
#include <string>

// Runs Command through the shell; answers what it wrote (standard output and
// error) and sets Status to its exit code (-1 when it did not exit).
std::string RunCommand(const std::string& Command, int* Status = nullptr);

// An empty folder of the running test's own in the temporary folder
// ("<Prefix>_<process>_<test>"); the test removes it.
std::filesystem::path FreshTestFolder(const std::string& Prefix);
