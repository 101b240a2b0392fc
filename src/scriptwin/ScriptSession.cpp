/*
 * Holds the one session state of the script windows. StartScriptSession resets it and makes the
 * bar's four file dialogs with the bar as their owner. SetRunListEntry stores a Run list position
 * and copies it into the bar's matching drop-down item.
 */
#include "scriptwin/ScriptSession.h"

#include "mainbar/MainBar.h"

TScriptSession ScriptSession;

void StartScriptSession(TComponent* bar) {
    // The reset comes first: it puts the counter, "Close All" and the Run list back to their start
    // before the new dialogs are stored.
    ScriptSession = TScriptSession{};
    ScriptSession.OpenDialog1 = new TOpenDialog(bar);
    ScriptSession.OpenDialog1->SetName("OpenDialog1");
    ScriptSession.OpenDialog1->SetFilter(
        "Perl files (*.cgi;*.pl;*.pm)|*.CGI;*.PL;*.PM|CGI (*.cgi)|*.CGI|PL (*.pl)|*.PL|PM (*.pm)|*.PM|All files "
        "(*.*)|*.*");
    ScriptSession.SaveDialog1 = new TSaveDialog(bar);
    ScriptSession.SaveDialog1->SetName("SaveDialog1");
    ScriptSession.SaveDialog1->SetFilter(
        "CGI (*.cgi)|*.CGI|PL (*.pl)|*.PL|PM (*.pm)|*.PM|Perl files (*.cgi;*.pl;*.pm)|*.CGI;*.PL;*.PM|All files "
        "(*.*)|*.*");
    ScriptSession.SaveDialog2 = new TSaveDialog(bar);
    ScriptSession.SaveDialog2->SetName("SaveDialog2");
    ScriptSession.SaveDialog2->SetFilter("HTML files (*.html;*.htm)|*.HTML;*.HTM");
    ScriptSession.SaveDialog3 = new TSaveDialog(bar);
    ScriptSession.SaveDialog3->SetName("SaveDialog3");
    ScriptSession.SaveDialog3->SetFilter("Rich Text Format (*.rtf)|*.RTF");
}

void SetRunListEntry(int position, const TRunListEntry& entry) {
    // Position p is stored at index p - 1; any position outside 1 to kSlotCount changes nothing.
    if (position < 1 || position > kSlotCount) return;
    ScriptSession.RunList[position - 1] = entry;
    // Without a bar the entry is still kept, and only the menu item is left as it is.
    if (!MainBar) return;
    TMenuItem* item = MainBar->RunListItems[position - 1];
    item->SetCaption(entry.Path);
    item->SetVisible(entry.Shown);
}
