// Two-flop synchroniser: brings an asynchronous pin into the clock domain.
`default_nettype none

module sync_input #(
    parameter [0:0] IDLE = 1'b1  // the pin's resting level, held from configuration on
) (
    input  wire clk,
    input  wire pin,
    output wire value
);

    reg meta   = IDLE;
    reg stable = IDLE;

    always @(posedge clk) begin
        meta   <= pin;
        stable <= meta;
    end

    assign value = stable;

endmodule

`default_nettype wire
