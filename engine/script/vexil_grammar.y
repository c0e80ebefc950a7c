/* Vexil grammar. Code is generated during the reductions, in source order; there is no tree. */
%code top {
/* The automaton's stacks hold 150 entries; a deeper parse is a fatal "parser stack overflow". */
#define YYINITDEPTH 150
#define YYMAXDEPTH 150
/* Values are copied as their type says, one by one (the stacks never move in practice). */
#define YYCOPY(Dst, Src, Count) \
    do { \
        for (long yyi = 0; yyi < (Count); yyi++) \
            (Dst)[yyi] = (Src)[yyi]; \
    } while (0)
}

%code requires {
#include "engine/script/vexil_compiler.h"
}

%code {
#include "engine/script/vexil_opcodes.h"

static int yylex(XVexilValue* value, XVexilCompiler& c) { return c.Lex(*value); }
static void yyerror(XVexilCompiler& c, const char* message) {
    c.SyntaxError(message[0] == 'm'); /* bison says "memory exhausted" when the stack is full */
}
}

%define api.pure full
%define api.prefix {vexil_}
%define api.value.type {XVexilValue}
%define api.token.prefix {TOK_}
%parse-param {XVexilCompiler& c}
%lex-param {XVexilCompiler& c}
%define parse.error simple

%token INT_CONST 257 FLOAT_CONST 258 STRING_CONST 259 SYS_IDENT 260 USER_IDENT 261
%token SYMBOLS 262 CODE 263 IF 264 ELSE 265 GOTO 266 RETURN 267 INT 268 FLOAT 269 STRING 270
%token EXPORT 271 BREAKPOINT 272 SITNSPIN 273 WAIT 274 YIELD 275
%token LE 276 GE 277 EQ 278 NE 279 OROR 280 ANDAND 281

%left OROR
%left ANDAND
%left EQ NE
%left '<' '>' LE GE
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY

%%

program
    : symbols_section code_section
    ;

symbols_section
    : %empty
    | symbols_head declarations '}'
    ;

symbols_head
    : SYMBOLS '{' { c.BeginSection("Variables", "compiling symbols..."); }
    ;

declarations
    : %empty
    | declarations declaration
    ;

declaration
    : type declarator_list ';' { c.DefineDeclarators($1.type); }
    | error ';' { c.DropDeclarators(); }
    ;

type
    : INT    { $$.type = 1; }
    | FLOAT  { $$.type = 2; }
    | STRING { $$.type = 3; }
    ;

declarator_list
    : declarator
    | declarator ',' declarator_list
    ;

declarator
    : USER_IDENT                  { c.AddDeclarator($1, 0, 0); }
    | USER_IDENT '=' constant     { c.AddDeclarator($1, $3.type, $3.value); }
    | USER_IDENT '=' '-' constant { c.AddNegatedDeclarator($1, $4); }
    ;

constant
    : INT_CONST    { $$ = $1; $$.type = 1; }
    | FLOAT_CONST  { $$ = $1; $$.type = 2; }
    | STRING_CONST { $$ = $1; $$.type = 3; }
    ;

code_section
    : %empty
    | code_head '}'
    | code_head functions '}'
    ;

code_head
    : CODE '{' { c.BeginSection("Code", "compiling code..."); }
    ;

functions
    : function
    | functions function
    ;

function
    : function_head '}'            { c.EndFunction(); }
    | function_head statements '}' { c.EndFunction(); }
    ;

function_head
    : USER_IDENT '(' ')' '{'        { c.DefineFunction($1, false); }
    | EXPORT USER_IDENT '(' ')' '{' { c.DefineFunction($2, true); }
    ;

statements
    : statement
    | statements statement
    ;

statement
    : if_statement
    | expression_statement
    | label_statement
    | wait_statement
    | block
    | YIELD ';'      { c.Emit(XOp_Yield); }
    | SITNSPIN ';'   { c.Emit(XOp_SitnSpin); }
    | BREAKPOINT ';' { c.Emit(XOp_DebugBreakpoint); }
    | RETURN ';'     { c.Emit(XOp_ReturnV); }
    | error ';'
    ;

block
    : '{' '}'
    | '{' statements '}'
    | ';'
    ;

if_statement
    : if_head block { c.PatchBranch($1.pos, c.CodeLength()); }
    | if_head block else_part             { c.PatchBranch($1.pos, $3.pos + 4); }
    ;

if_head
    : IF '(' expression ')' { $$ = c.IfHead($3); }
    ;

else_part
    : else_keyword if_statement { c.PatchBranch($1.pos, c.CodeLength()); $$ = $1; }
    | else_keyword block        { c.PatchBranch($1.pos, c.CodeLength()); $$ = $1; }
    ;

else_keyword
    : ELSE { $$ = c.ElseKeyword(); }
    ;

expression_statement
    : expression ';'                { c.Emit(XOp_Pop); }
    | USER_IDENT '=' expression ';' { c.Assign($1, $3); }
    ;

label_statement
    : USER_IDENT ':'       { c.DefineLabel($1); }
    | SYS_IDENT ':'        { c.MissingDollar($1); }
    | GOTO USER_IDENT ';'  { c.Goto($2); }
    | GOTO SYS_IDENT ';'   { c.MissingDollar($2); }
    ;

wait_statement
    : wait_keyword wait_body { c.Emit(XOp_EndWait); }
    ;

wait_keyword
    : WAIT { c.Emit(XOp_BeginWait); }
    ;

wait_body
    : call ';'           { c.Emit(XOp_Pop); }
    | '{' call_list '}'
    ;

call_list
    : call ';'           { c.Emit(XOp_Pop); }
    | call_list call ';' { c.Emit(XOp_Pop); }
    ;

call
    : SYS_IDENT '(' ')'           { $$ = c.Call($1, -1); }
    | SYS_IDENT '(' arguments ')' { $$ = c.Call($1, $3.value); }
    ;

arguments
    : expression               { $$.value = c.NewArgumentList($1.type); }
    | arguments ',' expression { c.AppendArgument($1.value, $3.type); $$ = $1; }
    ;

/* Operands are alternatives of expression itself rather than a phrase of their own: one
   reduction fewer for each, and snippets are mostly operands. */
expression
    : INT_CONST                        { $$ = c.PushConstant(TOK_INT_CONST, $1); }
    | FLOAT_CONST                      { $$ = c.PushConstant(TOK_FLOAT_CONST, $1); }
    | STRING_CONST                     { $$ = c.PushConstant(TOK_STRING_CONST, $1); }
    | USER_IDENT                       { $$ = c.LoadVariable($1); }
    | call
    | '(' expression ')'               { $$ = $2; }
    | '-' expression %prec UNARY       { $$ = c.Negate($2); }
    | '!' expression %prec UNARY       { $$ = c.LogicalNot($2); }
    | expression OROR expression   { $$ = c.Binary(TOK_OROR, $1, $3); }
    | expression ANDAND expression { $$ = c.Binary(TOK_ANDAND, $1, $3); }
    | expression EQ expression     { $$ = c.Binary(TOK_EQ, $1, $3); }
    | expression NE expression     { $$ = c.Binary(TOK_NE, $1, $3); }
    | expression '<' expression    { $$ = c.Binary('<', $1, $3); }
    | expression '>' expression    { $$ = c.Binary('>', $1, $3); }
    | expression LE expression     { $$ = c.Binary(TOK_LE, $1, $3); }
    | expression GE expression     { $$ = c.Binary(TOK_GE, $1, $3); }
    | expression '+' expression    { $$ = c.Binary('+', $1, $3); }
    | expression '-' expression    { $$ = c.Binary('-', $1, $3); }
    | expression '*' expression    { $$ = c.Binary('*', $1, $3); }
    | expression '/' expression    { $$ = c.Binary('/', $1, $3); }
    | expression '%' expression    { $$ = c.Binary('%', $1, $3); }
    ;

%%

int VexilParse(XVexilCompiler& c) { return vexil_parse(c); }
