// The built-in Perl scheme.
#include "syntax/PerlScheme.h"

#include "syntax/SyntaxParser.h"

namespace {

// Reserved words, coloured with font 8 (purple bold); the block is case-sensitive, so only these
// lowercase spellings match.
const char* const ReservedWords =
    "and,cmp,continue,do,else,elsif,eq,for,foreach,ge,goto,gt,if,last,le,lt,my,ne,next,not,or,"
    "package,return,sub,switch,unless,until,use,while,xor";

// Perl's built-in functions.
const char* const BuiltInFunctions =
    "abs,accept,alarm,atan2,bind,binmode,bless,caller,chdir,chmod,chomp,chop,chown,chr,chroot,close,"
    "closedir,connect,cos,crypt,dbmclose,dbmopen,defined,delete,die,dump,each,endgrent,endhostent,"
    "endnetent,endprotoent,endpwent,endservent,eof,eval,exec,exists,exit,exp,fcntl,fileno,flock,fork,"
    "format,formline,getc,getgrent,getgrgid,getgrnam,gethostbyaddr,gethostbyname,gethostent,getlogin,"
    "getnetbyaddr,getnetbyname,getnetent,getpeername,getpgrp,getppid,getprgp,getpriority,"
    "getprotobyname,getprotobynumber,getprotoent,getpwent,getpwnam,getpwuid,getservbyname,"
    "getservbyport,getservent,getsockname,getsockopt,glob,gmtime,grep,hex,import,index,int,ioctl,"
    "join,keys,kill,lc,lcfirst,length,link,listen,localtime,log,lstat,map,mkdir,msgctl,msgget,msgrcv,"
    "msgsnd,no,oct,open,opendir,ord,pack,pipe,pop,pos,print,printf,prototype,push,quotemeta,rand,"
    "read,readdir,readline,readlink,readpipe,recv,redo,ref,rename,reset,reverse,rewinddir,rindex,"
    "rmdir,scalar,seek,seekdir,select,semctl,semget,semop,send,setgrent,sethostent,setnetent,setpgrp,"
    "setpriority,setprotoent,setpwent,setservent,setsockopt,shift,shmctl,shmget,shmread,shmwrite,"
    "shutdown,sin,sleep,socket,socketpair,sort,splice,split,sprintf,sqrt,srand,stat,study,substr,"
    "symlink,syscall,sysopen,sysread,sysseek,system,syswrite,tell,telldir,tie,tied,time,times,"
    "truncate,uc,ucfirst,umask,undef,unlink,unpack,unshift,untie,utime,values,vec,wait,waitpid,"
    "wantarray,warn,write";

// Perl's quoting operators, coloured with font 13 (teal bold); being whole keywords, single
// letters such as "s" and "y" match only where they stand alone as a word.
const char* const QuoteOperators = "m,q,qq,qr,qw,qx,s,tr,y";

// Special variables and file handles (the one backslash after "$[" is the output record separator).
const char* const SpecialVariables =
    "$',$-,$!,$#,$$,$%,$&,$(,$),$*,$.,$/,$:,$;,$?,$@,$[,$\\,$],$^,$^A,$^C,$^D,$^E,$^F,$^H,$^I,$^L,"
    "$^M,$^O,$^P,$^R,$^S,$^T,$^V,$^W,$^X,$_,$`,$``,${^WARNING_BITS},${^WIDE_SYSTEM_CALLS},$|,$~,$+,"
    "$<,$=,$>,$0,$1,$2,$3,$4,$5,$6,$7,$8,$9,$ACCUMULATOR,$ARG,$ARGV,$BASETIME,$CHILD_ERROR,"
    "$COMPILING,$DEBUGGING,$EFFECTIVE_GROUP_ID,$EFFECTIVE_USER_ID,$EGID,$ENV,$ERRNO,$EUID,"
    "$EVAL_ERROR,$EXCEPTIONS_BEING_CAUGHT,$EXECUTABLE_NAME,$EXTENDED_OS_ERROR,$FORMAT_FORMFEED,"
    "$FORMAT_LINE_BREAK_CHARACTERS,$FORMAT_LINES_LEFT,$FORMAT_LINES_PER_PAGE,$FORMAT_NAME,"
    "$FORMAT_PAGE_NUMBER,$FORMAT_TOP_NAME,$GID,$INPLACE_EDIT,$INPUT_LINE_NUMBER,"
    "$INPUT_RECORD_SEPARATOR,$LAST_PAREN_MATCH,$LAST_REGEXP_CODE_RESULT,$LIST_SEPARATOR,$MATCH,"
    "$MULTILINE_MATCHING,$NR,$OFMT,$OFS,$ORS,$OS_ERROR,$OSNAME,$OUTPUT_AUTOFLUSH,"
    "$OUTPUT_FIELD_SEPARATOR,$OUTPUT_RECORD_SEPARATOR,$PERL_VERSION,$PERLDB,$PID,$POSTMATCH,"
    "$PREMATCH,$PROCESS_ID,$PROGRAM_NAME,$REAL_GROUP_ID,$REAL_USER_ID,$RS,$SIG,$SUBSCRIPT_SEPARATOR,"
    "$SUBSEP,$SYSTEM_FD_MAX,$UID,$WARNING,%^H,%ENV,%INC,%SIG,@-,@_,@+,@ARGV,@INC,ARGV,DATA,STDERR,"
    "STDIN,STDOUT";

// Appends a token that has only a left delimiter, used for comment openers and number and
// identifier prefixes; the prefixes below pass -1 as their font.
void AddLineToken(TLineTokenList& list, const char* left, std::int32_t fontID) {
    TLineToken& t = list.Add();
    t.LeftDelimiter = left;
    t.FontID = fontID;
}

// The same string is both opener and closer, so each of the three quote kinds closes only at its
// own next quote character.
void AddString(TBlockTokenList& list, const char* delimiter, std::int32_t fontID) {
    TBlockToken& t = list.Add();
    t.LeftDelimiter = delimiter;
    t.RightDelimiter = delimiter;
    t.FontID = fontID;
}

// Keywords go in as one comma-separated string, as in the lists above.
void AddKeywords(TKeywordSetList& list, const char* name, std::int32_t fontID, const char* words) {
    TKeywordSet& k = list.Add();
    k.Name = name;
    k.FontID = fontID;
    k.Keywords = words;
}

// Every font entry belongs to block 0, the single block built below, and shares one face and
// height; only colour and style differ from entry to entry.
void AddFont(TFontList& table, std::int32_t fontID, const char* globalAttrID, TColor color, TFontStyles style) {
    TAttrItem& e = table.Add();
    e.FontID = fontID;
    e.GlobalAttrID = globalAttrID;
    e.BlockID = 0;
    e.BackColor = clWindow;
    e.UseDefFont = true;
    e.UseDefBack = true;
    e.Font.Charset = DEFAULT_CHARSET;
    e.Font.Color = color;
    e.Font.Height = -13;
    e.Font.Name = "Courier New";
    e.Font.Style = style;
}

}   // namespace

// Everything is built in a local scheme and copied at the end, so the caller's scheme is cleared
// and refilled only once the whole content is ready.
void BuildPerlScheme(TSyntaxScheme& scheme) {
    TSyntaxScheme perl;
    perl.Name = "Perl";
    perl.SyntaxVersion = 3;

    // Block 0 is the only block: ID 0 matches the BlockID of every font entry, and ParentID -1
    // leaves it without a parent.
    TSyntaxBlock& b = perl.SyntaxBlocks[0];
    b.Name = "Default";
    b.ID = 0;
    b.ParentID = -1;
    b.CaseSensitive = true;
    b.UseMetaSymbol = true;
    b.UseMetaToWrapLines = true;
    b.MetaSymbol = '\\';
    // The FI fields pick font table entries by ID: hex numbers use font 3, which looks like the
    // integers of font 1, and identifiers use font 11, plain black.
    b.FIText = 0;
    b.FIIntNum = 1;
    b.FIFloatNum = 2;
    b.FIHexNum = 3;
    b.FISymbol = 9;
    b.FIIdentifier = 11;
    b.UseSymbols = true;
    b.UseComments = true;
    b.UseSingleLineComments = true;
    b.UseStrings = true;
    b.UseSingleLineStrings = true;
    b.UseNumbers = true;
    b.UsePrefixedNumbers = true;
    b.UsePrefixedIdentifiers = true;
    b.UseKeywords = true;
    // Read as the ranges "!", "$-&", ")-;", "=-_" and "a-~", the set leaves out '"', '#', '\'' and
    // '`', the characters that open the strings and comments defined below.
    b.FirstIdentChars = ParseCharSet("!$-&)-;=-_a-~");

    AddLineToken(b.SingleLineCommentDelimiters, "#", 4);
    // Each quote kind gets its own font ID (5, 6, 7), although all three are drawn alike in
    // maroon.
    AddString(b.SingleLineStringDelimiters, "\"", 5);
    AddString(b.SingleLineStringDelimiters, "'", 6);
    AddString(b.SingleLineStringDelimiters, "`", 7);
    AddLineToken(b.NumPrefixes, "0x", -1);
    AddLineToken(b.NumPrefixes, "0b", -1);
    AddLineToken(b.NumPrefixes, "-", -1);
    AddLineToken(b.IdentPrefixes, "$", -1);
    AddLineToken(b.IdentPrefixes, "@", -1);
    AddLineToken(b.IdentPrefixes, "%", -1);
    // The four sets use fonts 8, 10, 13 and 14; no set uses font 12, and the font table has no
    // entry 12.
    AddKeywords(b.KeywordSets, "reserved", 8, ReservedWords);
    AddKeywords(b.KeywordSets, "reserved2", 10, BuiltInFunctions);
    AddKeywords(b.KeywordSets, "reserved3", 13, QuoteOperators);
    AddKeywords(b.KeywordSets, "reserved4", 14, SpecialVariables);

    // Several IDs share one global attribute name ("Whitespace" for 0 and 11, "String" for 5 to 7,
    // "Script ResWord" for 10, 13 and 14), while their colours are set per entry.
    AddFont(perl.FontTable, 0, "Whitespace", clBlack, {});
    AddFont(perl.FontTable, 1, "Integer", clBlue, {});
    AddFont(perl.FontTable, 2, "Float", clBlue, {});
    AddFont(perl.FontTable, 3, "Integer", clBlue, {});
    AddFont(perl.FontTable, 4, "Comment", clGreen, {fsItalic});
    AddFont(perl.FontTable, 5, "String", clMaroon, {});
    AddFont(perl.FontTable, 6, "String", clMaroon, {});
    AddFont(perl.FontTable, 7, "String", clMaroon, {});
    AddFont(perl.FontTable, 8, "Reserved words", clPurple, {fsBold});
    AddFont(perl.FontTable, 9, "Delimiters", clBlack, {});
    AddFont(perl.FontTable, 10, "Script ResWord", clBlack, {fsBold});
    AddFont(perl.FontTable, 11, "Whitespace", clBlack, {});
    AddFont(perl.FontTable, 13, "Script ResWord", clTeal, {fsBold});
    AddFont(perl.FontTable, 14, "Script ResWord", clNavy, {fsBold});

    // Clear runs before Assign, so nothing the target held beforehand remains next to the copied
    // content.
    scheme.Clear();
    scheme.Assign(perl);   // compiles (through the parser, when the scheme has one)
}

// The extra tokens are added to a local copy, so BuildPerlScheme and LoadBuiltInPerlScheme keep
// giving the plain scheme without POD or data sections.
void BuildShippedPerlScheme(TSyntaxScheme& scheme) {
    TSyntaxScheme perl;
    BuildPerlScheme(perl);
    TSyntaxBlock& b = perl.SyntaxBlocks[0];
    // POD: a command paragraph runs to the line "=cut". The reader has no
    // line-start anchor, so the openers are the POD command words (a bare
    // "=" and a letter would also open inside code such as "$a=b;").
    b.UseMultiLineComments = true;
    // Each POD command is its own opener with "=cut" as closer; "=head1 NAME" up to the next
    // "=cut" is therefore drawn with font 4, like a "#" comment.
    for (const char* command : {"=pod", "=head1", "=head2", "=head3", "=head4", "=head5", "=head6", "=over", "=item",
                                "=back", "=begin", "=end", "=for", "=encoding"}) {
        TBlockToken& t = b.MultiLineCommentDelimiters.Add();
        t.LeftDelimiter = command;
        t.RightDelimiter = "=cut";
        t.FontID = 4;
    }
    // Whatever follows "__END__" or "__DATA__" is data, never code: a
    // comment with no closer runs to the end of the text.
    for (const char* marker : {"__END__", "__DATA__"}) {
        // These openers get font 4 as well, so data after the marker looks like a comment.
        TBlockToken& t = b.MultiLineCommentDelimiters.Add();
        t.LeftDelimiter = marker;
        t.FontID = 4;
    }
    scheme.Clear();
    scheme.Assign(perl);
}

// The parser gets the plain built-in scheme; the POD and data-section tokens of
// BuildShippedPerlScheme are not part of it.
void LoadBuiltInPerlScheme(TSyntaxParser& parser) {
    TSyntaxScheme perl;
    BuildPerlScheme(perl);
    parser.SetUseGlobalOptions(false);
    // The default attribute uses the same face and height as every font entry, but clWindowText
    // instead of the entries' fixed colours.
    TDefAttrItem attr;
    attr.Font.Charset = DEFAULT_CHARSET;
    attr.Font.Color = clWindowText;
    attr.Font.Height = -13;
    attr.Font.Name = "Courier New";
    attr.Font.Style = TFontStyles{};
    attr.BackColor = clWindow;
    parser.SetDefaultAttr(attr);
    parser.SetSyntaxScheme(perl);
}
