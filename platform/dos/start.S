/* Entry of the .COM program.  DOS has loaded the image at offset 0x100 of
   the program segment and pointed CS, DS, ES and SS at it.  The compiled
   code is 32-bit code running in 16-bit mode, so it addresses through the
   full 32-bit registers: their upper halves must be 0 before it runs. */

	.code16
	.section .text.start, "ax", @progbits
	.globl _start
_start:
	cld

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

no_memory:
	movw	$no_memory_text, %dx
	movb	$0x09, %ah
	int	$0x21
	movw	$0x4c01, %ax
	int	$0x21

no_memory_text:
	.ascii	"Not enough memory\r\n$"

	/* The stack is not executable code. */
	.section .note.GNU-stack, "", @progbits
