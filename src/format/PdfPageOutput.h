#pragma once
// Picture kind 3 of exported pages: each page picture as a one-page PDF file
// written by TPrintPDF. Registered with the page outputs when the plug-in
// loads; RegisterPdfPageOutput does it again (harmless) for programs that
// link the plug-in's library without loading it whole.

void RegisterPdfPageOutput();
