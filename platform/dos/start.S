/* Entry of the .COM program.  DOS has loaded the image at offset 0x100 of
   the program segment and pointed CS, DS, ES and SS at it.  The compiled
   code is 32-bit code running in 16-bit mode, so it addresses through the
   full 32-bit registers: their upper halves must be 0 before it runs. */

	.code16
	.section .text.start, "ax", @progbits
	.globl _start
_start:
	cld

	/* Nothing 32-bit may run before this: on an 8086, 8088 or 286 the
	   first such instruction does something else.  An 8086 or 8088 keeps
	   FLAGS bits 12-15 set whatever is loaded; a 286 in real mode keeps
	   them clear; a 386 lets the program set IOPL and NT (bits 12-14). */
	pushfw
	popw	%cx
	movw	%cx, %ax
	andw	$0x0fff, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	andw	$0xf000, %ax
	cmpw	$0xf000, %ax
	je	old_processor
	movw	%cx, %ax
	orw	$0x7000, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	pushw	%cx
	popfw
	testw	$0x7000, %ax
	jz	old_processor

	/* Word 2 of the program segment prefix is the first segment past the
	   memory DOS gave the program, which must hold image, storage and
	   stack. */
	movw	0x02, %ax
	movw	%cs, %bx
	subw	%bx, %ax
	cmpw	$__program_paragraphs, %ax
	jb	no_memory

	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb

	movl	$__stack_top, %esp
	xorl	%ebp, %ebp
	calll	DosStart

	/* Platform errors go to standard error, as on every platform, and end
	   the program with exit code 1. */
old_processor:
	movw	$old_processor_text, %si
	movw	$old_processor_length, %di
	jmp	platform_error
no_memory:
	movw	$no_memory_text, %si
	movw	$no_memory_length, %di
platform_error:
	movw	$error_prefix, %dx
	movw	$error_prefix_length, %cx
	call	write_stderr
	movw	%si, %dx
	movw	%di, %cx
	call	write_stderr
	movw	$0x4c01, %ax
	int	$0x21

	/* DOS function 0x40: CX bytes at DS:DX to handle 2. */
write_stderr:
	movw	$2, %bx
	movb	$0x40, %ah
	int	$0x21
	ret

	/* Also in front of every diagnostic line (dos_runtime.cpp). */
	.globl	error_prefix
error_prefix:
	.asciz	"lptpad: "
	error_prefix_length = . - error_prefix - 1
old_processor_text:
	.ascii	"needs an 80386 or later processor\r\n"
	old_processor_length = . - old_processor_text
no_memory_text:
	.ascii	"not enough memory\r\n"
	no_memory_length = . - no_memory_text

	/* The stack is not executable code. */
	.section .note.GNU-stack, "", @progbits
